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

# The thread build links a oneTBB built with ThreadSanitizer, kept outside the tree
# (TSAN_TBB) and made by install-deps once per version of the distribution's oneTBB.
# TSAN_PROGRAMS, when given, names the test programs to build and run (without
# test_, e.g. "data data_refinement"); otherwise every test runs.
TSAN_TBB ?= $(or $(XDG_CACHE_HOME),$(HOME)/.cache)/dovrakel/onetbb-tsan
TSAN_PROGRAMS ?=
empty :=
space := $(empty) $(empty)
check-tsan:
	@scripts/install-deps --tsan "$(TSAN_TBB)"
	@cmake -S . -B build-tsan -G Ninja -DDOVRAKEL_SANITIZE=thread -DCMAKE_BUILD_TYPE=Debug \
	  -DDOVRAKEL_TSAN_TBB="$(TSAN_TBB)" $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-tsan -j $(JOBS) $(if $(TSAN_PROGRAMS),--target $(addprefix test_,$(TSAN_PROGRAMS)))
	@cd build-tsan && TSAN_OPTIONS="suppressions=$(CURDIR)/tests/tsan.supp $(TSAN_OPTIONS)" \
	  ctest --output-on-failure -j $(JOBS) \
	  $(if $(TSAN_PROGRAMS),-L '^($(subst $(space),|,$(strip $(TSAN_PROGRAMS))))$$')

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
