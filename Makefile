# Thin wrapper around CMake: `make run` builds the tool alone and starts it
# beside copies of the examples, `make install` installs the program and its
# manual page (PREFIX, DESTDIR), `make test` builds and runs every test (also
# under AddressSanitizer and UBSan, each fuzz target for a few seconds, and
# clang-tidy), `make release` builds the archives, `make bench` builds and
# runs the benchmarks (bench/, needs Google Benchmark). `make fuzz
# FUZZ_SECONDS=600` runs each fuzz target for ten minutes.
BUILD_DIR ?= build
RUN_BUILD_DIR ?= build-run
SANITIZE_BUILD_DIR ?= build-sanitize
# The fuzz targets come from the sanitizer build.
FUZZ_BUILD_DIR := $(SANITIZE_BUILD_DIR)
WINDOWS_BUILD_DIR ?= build-windows
RELEASE_BUILD_DIR ?= build-release
# Where `make install` puts the program (PREFIX/bin/dcr) and its manual page
# (PREFIX/share/man/man1/dcr.1); DESTDIR, for packagers, goes before it.
PREFIX ?= /usr/local
DESTDIR ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := record_reader_fuzzer single_file_fuzzer two_file_fuzzer \
  gmn_reader_fuzzer cams_reader_fuzzer mdc_reader_fuzzer jpl_reader_fuzzer \
  export_fuzzer chance_fuzzer
# The benchmark programs that `make bench` runs, in bench/ of the build.
BENCHMARKS ?= two_file_bench single_file_bench chance_bench streams_bench \
  members_bench

# The Windows program is cross-built and tested under wine where MinGW-w64
# and wine are installed (.ci/run installs them).
WINDOWS_TOOLS := $(shell command -v x86_64-w64-mingw32-g++-posix >/dev/null \
                   && command -v wine >/dev/null && echo yes)
ifeq ($(WINDOWS_TOOLS),yes)
WINDOWS_PROGRAM := $(abspath $(WINDOWS_BUILD_DIR))/dcr.exe
TEST_WINDOWS := windows
TEST_RELEASE := check-release
endif

# -Werror only where the project asks for it: `make test` (and CI, which
# runs it) configures its builds with DCR_WERROR; `make build`, `make run`
# and `make release` on their own leave it as the build folder has it (off
# in a new one), so that a newer compiler's warnings never stop a user's or
# a packager's build.
WERROR :=
test: WERROR := -DDCR_WERROR=ON

.PHONY: all build sanitize-build fuzz-build windows run run-folder program \
  install check-install test fuzz tidy tidy-changed bench release check-release \
  require-windows clean

all: build

# The program as it ships (Release) with the tests, the benchmarks and the
# wine tests. Configured on every build, so that the wine tests come and go
# with the tools.
build:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release \
	  -DDCR_WINDOWS_PROGRAM=$(WINDOWS_PROGRAM) $(WERROR)
	cmake --build $(BUILD_DIR) -j $(JOBS)

# One sanitizer build serves the tests and the fuzz targets: clang (which
# libFuzzer needs), AddressSanitizer and UBSan, the library instrumented for
# libFuzzer; the tests run once in it, the fuzz targets start from it. It
# serves the tests alone: always -Werror, no benchmarks. Configured again
# when this file changes.
$(SANITIZE_BUILD_DIR)/CMakeCache.txt: Makefile
	cmake -S . -B $(SANITIZE_BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DDCR_SANITIZE=ON -DDCR_FUZZ=ON \
	  -DDCR_BUILD_BENCHMARKS=OFF -DDCR_WERROR=ON

sanitize-build fuzz-build: $(SANITIZE_BUILD_DIR)/CMakeCache.txt
	cmake --build $(SANITIZE_BUILD_DIR) -j $(JOBS)

windows: require-windows
	cmake -S . -B $(WINDOWS_BUILD_DIR) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake $(WERROR)
	cmake --build $(WINDOWS_BUILD_DIR) -j $(JOBS)

# The tool alone, built in a folder of its own without the tests and the
# benchmarks (no GoogleTest, no Google Benchmark needed), started in
# $(RUN_BUILD_DIR)/run beside fresh copies of the examples, so that
# `lyrids.txt`, `geminids.txt`, `?` and `1` all work and nothing is written
# into the source tree.
RUN_DIR ?= $(RUN_BUILD_DIR)/run
run:
	cmake -S . -B $(RUN_BUILD_DIR) -DCMAKE_BUILD_TYPE=Release \
	  -DDCR_BUILD_TESTS=OFF -DDCR_BUILD_BENCHMARKS=OFF
	cmake --build $(RUN_BUILD_DIR) -j $(JOBS) --target dcr
	$(MAKE) --no-print-directory run-folder RUN_DIR=$(RUN_DIR)
	cd $(RUN_DIR) && ../dcr

# The folder `make run` starts the dialogue in, made anew: what the runs of
# an earlier `make run` wrote there goes. The tables of the dialogue beside
# each other, the catalogues in catalogues/.
run-folder:
	rm -rf $(RUN_DIR)
	mkdir -p $(RUN_DIR)
	cp examples/lyrids.txt examples/geminids.txt \
	  examples/twofile/KIDO-OYA.out examples/twofile/KIDO-ALL.out $(RUN_DIR)
	cp -R examples/catalogues $(RUN_DIR)

# The program for `make install` and the Linux release archive: a Release
# build of the tool alone, in a folder configured once (`make test` gives it
# its main build, which is the same program with the tests beside it).
program:
	@[ -f $(RELEASE_BUILD_DIR)/CMakeCache.txt ] || \
	  cmake -S . -B $(RELEASE_BUILD_DIR) -DCMAKE_BUILD_TYPE=Release \
	    -DDCR_BUILD_TESTS=OFF -DDCR_BUILD_BENCHMARKS=OFF $(WERROR)
	cmake --build $(RELEASE_BUILD_DIR) -j $(JOBS) --target dcr

install: program
	DESTDIR='$(DESTDIR)' cmake --install $(RELEASE_BUILD_DIR) \
	  --prefix '$(PREFIX)'

check-install: program
	bash tests/install_test.sh $(RELEASE_BUILD_DIR)

# The release archives, the installed tree, clang-tidy on what the change
# touches, the fuzz targets and the sanitizer build come first, so that
# ctest's summary of the main build closes the output. The archives and the
# installed tree are made of the main build: no second build of the program.
test: RELEASE_BUILD_DIR := $(BUILD_DIR)
test: build sanitize-build $(TEST_WINDOWS) $(TEST_RELEASE) check-install \
  tidy-changed
ifneq ($(WINDOWS_TOOLS),yes)
ifeq ($(CI),true)
	@echo "CI without MinGW-w64 or wine: the Windows program would go untested" >&2
	@exit 1
endif
	@echo "note: no MinGW-w64 or wine here, so dcr.exe is neither built nor" \
	  "tested and the release archives are not checked (bash .ci/run installs" \
	  "them)" >&2
endif
	$(MAKE) fuzz FUZZ_SECONDS=5
	cd $(SANITIZE_BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# Each target starts from its committed corpus in fuzz/corpus; what it finds
# beyond that goes to $(FUZZ_BUILD_DIR)/corpus, an input that fails to
# $(FUZZ_BUILD_DIR)/<target>-crash-*. AddressSanitizer keeps a few hundred
# bytes for every thread that ever ran, and the run of a table starts
# threads, so an hour of fuzzing needs more than libFuzzer's 2 GB.
# The targets run side by side, $(JOBS) at a time.
fuzz: fuzz-build
	@echo "fuzzing $(words $(FUZZ_TARGETS)) targets for $(FUZZ_SECONDS) s each"
	@printf '%s\n' $(FUZZ_TARGETS) | xargs -P $(JOBS) -I {} sh -c '\
	  mkdir -p $(FUZZ_BUILD_DIR)/corpus/{} && \
	  $(FUZZ_BUILD_DIR)/fuzz/{} -max_total_time=$(FUZZ_SECONDS) \
	    -rss_limit_mb=6144 -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ_BUILD_DIR)/{}- \
	    $(FUZZ_BUILD_DIR)/corpus/{} fuzz/corpus/{} \
	    2> $(FUZZ_BUILD_DIR)/{}.log || \
	    { echo "{} failed:"; tail -n 60 $(FUZZ_BUILD_DIR)/{}.log; exit 255; }; \
	  echo "{}: $$(grep -E "^stat::(number_of_executed_units|new_units_added)" \
	    $(FUZZ_BUILD_DIR)/{}.log | tr "\n" " ")"'

# clang-tidy with the checks of .clang-tidy on every source a build compiles;
# the fuzz targets with the flags of their own build. The main build is
# GCC's, whose Release flags clang does not all know (-Wno-restrict).
TIDY := run-clang-tidy -quiet -j $(JOBS) \
  -extra-arg=-Wno-unknown-warning-option \
  -header-filter='$(CURDIR)/(include|src|tests|fuzz|bench)/'
# $(call tidy_in,BUILD_FOLDER,SOURCES): clang-tidy on the sources (regular
# expressions of their paths) with the build folder's flags; the findings,
# if any, shown and the make stopped.
tidy_in = $(TIDY) -p $(1) $(2) > $(1)/tidy.log 2>&1 || \
  { grep -A4 -E 'warning:|error:' $(1)/tidy.log; exit 1; }
tidy: build sanitize-build
	$(call tidy_in,$(BUILD_DIR),'$(CURDIR)/(src|tests|bench)/')
	$(call tidy_in,$(FUZZ_BUILD_DIR),'$(CURDIR)/fuzz/')
	@echo "clang-tidy: no findings"

# `make test` looks at what a change touches (.ci/changed_sources.sh: the
# difference from main, or on main from its last commit); `make tidy` at
# everything.
tidy-changed: build sanitize-build
	@bash tests/changed_sources_test.sh
	@bash .ci/changed_sources.sh > $(BUILD_DIR)/tidy-sources.txt
	@if grep -qx all $(BUILD_DIR)/tidy-sources.txt; then \
	  $(MAKE) --no-print-directory tidy; \
	else \
	  main=$$(sed -n 's/^main //p' $(BUILD_DIR)/tidy-sources.txt); \
	  fuzz=$$(sed -n 's/^fuzz //p' $(BUILD_DIR)/tidy-sources.txt); \
	  echo "clang-tidy on the $$(wc -l < $(BUILD_DIR)/tidy-sources.txt)" \
	    "sources the change touches ($(BUILD_DIR)/tidy-sources.txt)"; \
	  if [ -n "$$main" ]; then $(call tidy_in,$(BUILD_DIR),$$main); fi; \
	  if [ -n "$$fuzz" ]; then $(call tidy_in,$(FUZZ_BUILD_DIR),$$fuzz); fi; \
	  echo "clang-tidy: no findings"; \
	fi

bench: build
	@for b in $(BENCHMARKS); do $(BUILD_DIR)/bench/$$b || exit 1; done

# dcr-VERSION-Linux.tar.gz and dcr-VERSION-win64.zip in
# $(RELEASE_BUILD_DIR)/packages.
release: windows program
	cpack --config $(RELEASE_BUILD_DIR)/CPackConfig.cmake \
	  -B $(abspath $(RELEASE_BUILD_DIR))/packages
	cpack --config $(WINDOWS_BUILD_DIR)/CPackConfig.cmake \
	  -B $(abspath $(RELEASE_BUILD_DIR))/packages

check-release: release
	bash tests/release_contents_test.sh $(RELEASE_BUILD_DIR)/packages

require-windows:
ifneq ($(WINDOWS_TOOLS),yes)
	@echo "MinGW-w64 (g++-mingw-w64-x86-64-posix) and wine are needed;" \
	  "bash .ci/run installs them" >&2
	@exit 1
endif

clean:
	rm -rf $(BUILD_DIR) $(RUN_BUILD_DIR) $(SANITIZE_BUILD_DIR) \
	  $(WINDOWS_BUILD_DIR) $(RELEASE_BUILD_DIR)
