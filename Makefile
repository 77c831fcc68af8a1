# Thin wrapper around CMake: `make run` starts the tool in examples/,
# `make test` builds and runs every test, `make release` builds the archives,
# `make bench` builds and runs the benchmarks (bench/, needs Google
# Benchmark).
BUILD_DIR ?= build
WINDOWS_BUILD_DIR ?= build-windows
RELEASE_BUILD_DIR ?= build-release
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# The benchmark programs that `make bench` runs, in bench/ of the build.
BENCHMARKS ?= two_file_bench

# The Windows program is cross-built and tested under wine where MinGW-w64
# and wine are installed (.ci/run installs them).
WINDOWS_TOOLS := $(shell command -v x86_64-w64-mingw32-g++-posix >/dev/null \
                   && command -v wine >/dev/null && echo yes)
ifeq ($(WINDOWS_TOOLS),yes)
WINDOWS_PROGRAM := $(abspath $(WINDOWS_BUILD_DIR))/dcr.exe
TEST_WINDOWS := windows
TEST_RELEASE := check-release
endif

.PHONY: all build windows run test bench release check-release \
  require-windows clean

all: build

# Configured on every build, so that the wine tests come and go with the
# tools.
build:
	cmake -S . -B $(BUILD_DIR) -DDCR_WINDOWS_PROGRAM=$(WINDOWS_PROGRAM)
	cmake --build $(BUILD_DIR) -j $(JOBS)

windows: require-windows
	cmake -S . -B $(WINDOWS_BUILD_DIR) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
	cmake --build $(WINDOWS_BUILD_DIR) -j $(JOBS)

run: build
	cd examples && ../$(BUILD_DIR)/dcr

# The release archives are checked first, so that ctest's summary closes
# the output.
test: build $(TEST_WINDOWS) $(TEST_RELEASE)
ifneq ($(WINDOWS_TOOLS),yes)
ifeq ($(CI),true)
	@echo "CI without MinGW-w64 or wine: the Windows program would go untested" >&2
	@exit 1
endif
	@echo "note: no MinGW-w64 or wine here, so dcr.exe is neither built nor" \
	  "tested and the release archives are not checked (bash .ci/run installs" \
	  "them)" >&2
endif
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BENCHMARKS); do $(BUILD_DIR)/bench/$$b || exit 1; done

# dcr-VERSION-Linux.tar.gz and dcr-VERSION-win64.zip in
# $(RELEASE_BUILD_DIR)/packages.
release: windows
	cmake -S . -B $(RELEASE_BUILD_DIR) -DCMAKE_BUILD_TYPE=Release \
	  -DDCR_BUILD_TESTS=OFF
	cmake --build $(RELEASE_BUILD_DIR) -j $(JOBS)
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
	rm -rf $(BUILD_DIR) $(WINDOWS_BUILD_DIR) $(RELEASE_BUILD_DIR)
