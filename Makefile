# Thin wrapper around CMake: `make run` starts the tool in examples/,
# `make test` builds and runs every test, then again under AddressSanitizer
# and UndefinedBehaviorSanitizer, then each fuzz target for a few seconds.
# `make fuzz FUZZ_SECONDS=600` runs each fuzz target for ten minutes;
# `make bench` prints the benchmark figures.
BUILD_DIR ?= build
SANITIZE_BUILD_DIR ?= build-sanitize
FUZZ_BUILD_DIR ?= build-fuzz
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := record_reader_fuzzer single_file_fuzzer

.PHONY: all build sanitize-build fuzz-build run test fuzz bench clean

all: build

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(SANITIZE_BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(SANITIZE_BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DDCR_SANITIZE=ON

$(FUZZ_BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(FUZZ_BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DDCR_FUZZ=ON -DDCR_BUILD_TESTS=OFF

build: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

sanitize-build: $(SANITIZE_BUILD_DIR)/CMakeCache.txt
	cmake --build $(SANITIZE_BUILD_DIR) -j $(JOBS)

fuzz-build: $(FUZZ_BUILD_DIR)/CMakeCache.txt
	cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS)

run: build
	cd examples && ../$(BUILD_DIR)/dcr

test: build sanitize-build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	cd $(SANITIZE_BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) fuzz FUZZ_SECONDS=5

# Each target starts from its committed corpus in fuzz/corpus; what it finds
# beyond that goes to $(FUZZ_BUILD_DIR)/corpus, an input that fails to
# $(FUZZ_BUILD_DIR)/<target>-crash-*.
fuzz: fuzz-build
	@for target in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD_DIR)/corpus/$$target && \
	  echo "fuzzing $$target for $(FUZZ_SECONDS) s" && \
	  $(FUZZ_BUILD_DIR)/fuzz/$$target -max_total_time=$(FUZZ_SECONDS) \
	    -print_final_stats=1 -artifact_prefix=$(FUZZ_BUILD_DIR)/$$target- \
	    $(FUZZ_BUILD_DIR)/corpus/$$target fuzz/corpus/$$target \
	    2> $(FUZZ_BUILD_DIR)/$$target.log || \
	    { tail -n 60 $(FUZZ_BUILD_DIR)/$$target.log; exit 1; }; \
	  grep -E '^stat::(number_of_executed_units|new_units_added)' \
	    $(FUZZ_BUILD_DIR)/$$target.log; \
	done

bench: build
	$(BUILD_DIR)/bench/single_file_bench

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_BUILD_DIR) $(FUZZ_BUILD_DIR)
