# The two commands of the README: `make demo` and `make check`.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build demo check check-asan check-tsan fuzz bench clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

demo: build
	@scripts/demo $(BUILD)

check: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

check-asan:
	@$(MAKE) --no-print-directory check BUILD=build-asan CMAKE_FLAGS="-DDOVRAKEL_SANITIZE=address -DCMAKE_BUILD_TYPE=Debug"

check-tsan:
	@TSAN_OPTIONS="suppressions=$(CURDIR)/tests/tsan.supp $(TSAN_OPTIONS)" \
	  $(MAKE) --no-print-directory check BUILD=build-tsan CMAKE_FLAGS="-DDOVRAKEL_SANITIZE=thread -DCMAKE_BUILD_TYPE=Debug"

# Every fuzz target (or those named in FUZZ_TARGETS) for FUZZ_SECONDS each,
# FUZZ_PARALLEL of them at once (clang).
FUZZ_SECONDS ?= 600
FUZZ_PARALLEL ?= 2
FUZZ_TARGETS ?=
fuzz:
	@scripts/install-deps --fuzz
	@cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DDOVRAKEL_FUZZ=ON >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzz_programs
	@scripts/fuzz build-fuzz $(FUZZ_SECONDS) $(FUZZ_PARALLEL) $(FUZZ_TARGETS)

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done; true

clean:
	@rm -rf build build-asan build-tsan build-fuzz
