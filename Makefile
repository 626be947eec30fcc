# The everyday commands. Each installs the Debian packages that it needs, or names them; CMake does the rest.
#
#   make example    build the library, and build and run the first example
#   make test       run all tests, on the release build and on the checked one
#   make bench      run the benchmarks, which takes some minutes; BENCH="--family grid" passes arguments
#   make release    build build/release/libxolner.so
#   make checked    build build/checked/libxolner.so, with sanitizers and tested indices
#   make windows    cross-build the 32-bit Windows library, build/windows/xolner.dll

JOBS ?= $(shell nproc)
SOURCES = $(shell find $(wildcard include src tests examples bench) -name '*.[ch]' -o -name '*.[ch]pp')
CTEST = ctest --output-on-failure --progress --parallel $(JOBS) --test-dir

.PHONY: example test bench release checked windows check-install check-format format clean

example: release
	cmake --build build/release --target first_model
	build/release/examples/first_model

test: release checked
	cmake --build build/release
	$(CTEST) build/release
	tools/check-exports build/release/libxolner.so
	cmake --build build/checked
	$(CTEST) build/checked

bench: release
	cmake --build build/release --target xolner_bench
	build/release/bench/xolner_bench $(BENCH)

release checked:
	@tools/require-packages g++ cmake ninja-build libgtest-dev libgmock-dev
	cmake --preset $@ --log-level=WARNING
	cmake --build build/$@ --target xolner

windows:
	@tools/require-packages cmake ninja-build g++-mingw-w64-i686-win32
	cmake --preset windows --log-level=WARNING
	cmake --build build/windows
	tools/check-exports build/windows/xolner.dll

check-install: release
	@tools/require-packages pkgconf
	tools/check-install

check-format:
	@tools/require-packages clang-format
	@clang-format --dry-run --Werror $(SOURCES)

format:
	@tools/require-packages clang-format
	@clang-format -i $(SOURCES)

clean:
	rm -rf build
