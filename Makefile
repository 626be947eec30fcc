# The everyday commands. Each installs the Debian packages that it needs, or names them; CMake does the rest.
#
#   make example    build the library, and build and run the first example
#   make test       run all tests, on the release build and on the checked one
#   make bench      run the benchmarks, about a minute; BENCH="--family grid" passes arguments
#   make glossary   renew the table of routines in docs/glossary.md
#   make release    build build/release/libxolner.so
#   make checked    build build/checked/libxolner.so, with sanitizers and tested indices
#   make fuzz       fuzz the options file, the matrix and the save file, for FUZZ_SECONDS each
#   make windows    cross-build the 32-bit Windows library, build/windows/xolner.dll

JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 600
SOURCES = $(shell find $(wildcard include src tests examples bench) -name '*.[ch]' -o -name '*.[ch]pp')
CTEST = ctest --output-on-failure --progress --parallel $(JOBS) --test-dir

.PHONY: example test bench release checked fuzz windows check-install check-format check-glossary
.PHONY: format glossary clean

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

# An input that fails is left in build/fuzz; name it as the argument of its program to run it again.
fuzz:
	@tools/require-packages clang libclang-rt-dev cmake ninja-build libgtest-dev libgmock-dev
	cmake --preset fuzz --log-level=WARNING
	cmake --build build/fuzz --target fuzzers
	cd build/fuzz && for input in options_file matrix save_file; do \
	    mkdir -p corpus/$$input && \
	    tests/fuzz/fuzz_$$input -max_total_time=$(FUZZ_SECONDS) -max_len=16384 -timeout=20 corpus/$$input || exit; \
	done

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

check-glossary:
	@tools/require-packages python3
	@tools/write-glossary --check

glossary:
	@tools/require-packages python3
	@tools/write-glossary

clean:
	rm -rf build
