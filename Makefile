# The everyday commands. CMake does the work; see CMakePresets.json.

.PHONY: test example release checked check-format format clean

test: release checked ## Build the library both ways and run all tests on each
	ctest --test-dir build/release --output-on-failure --parallel $(JOBS) --progress
	ctest --test-dir build/checked --output-on-failure --parallel $(JOBS) --progress

release checked: ## Build build/release/libxolner.so, or the one with sanitizers and tested indices
	@tools/require-packages g++ cmake ninja-build libgtest-dev libgmock-dev
	cmake --preset $@ --log-level=WARNING
	cmake --build build/$@

check-format:
	@tools/require-packages clang-format
	@clang-format --dry-run --Werror $(SOURCES)

format:
	clang-format -i $(SOURCES)

clean:
	rm -rf build

JOBS ?= $(shell nproc)
SOURCES = $(shell find $(wildcard include src tests examples bench) -name '*.[ch]' -o -name '*.[ch]pp')
