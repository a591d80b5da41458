# make run   installs what is missing, builds, and starts primecheck in the current directory
# make test  installs what is missing, builds, and runs every test
ROOT := $(patsubst %/,%,$(dir $(abspath $(lastword $(MAKEFILE_LIST)))))
JOBS ?= $(shell nproc)

.PHONY: run test deps build build-sanitize windows bench format pseudoprimes screenshots

run: build
	$(ROOT)/build/primecheck

test: build build-sanitize windows
	ctest --test-dir $(ROOT)/build --output-on-failure
	ctest --test-dir $(ROOT)/build-sanitize --output-on-failure
	ctest --test-dir $(ROOT)/build-win32 --output-on-failure

deps:
	$(ROOT)/tools/install-deps

build: deps
	cmake -S $(ROOT) -B $(ROOT)/build -DCMAKE_BUILD_TYPE=Release -DPRIMECHECK_GUI=ON
	cmake --build $(ROOT)/build -j $(JOBS)

build-sanitize: deps
	cmake -S $(ROOT) -B $(ROOT)/build-sanitize -DCMAKE_BUILD_TYPE=Debug \
	    -DPRIMECHECK_SANITIZE=ON -DPRIMECHECK_BENCHMARKS=OFF -DPRIMECHECK_GUI=ON
	cmake --build $(ROOT)/build-sanitize -j $(JOBS)

# The 32-bit Windows executable, build-win32/primecheck.exe, and its tests (run under Wine).
windows: deps
	cmake -S $(ROOT) -B $(ROOT)/build-win32 -DCMAKE_BUILD_TYPE=Release \
	    -DCMAKE_TOOLCHAIN_FILE=$(ROOT)/cmake/i686-w64-mingw32.cmake
	cmake --build $(ROOT)/build-win32 -j $(JOBS)

bench: build
	$(ROOT)/build/bench/check_bench
	$(ROOT)/bench/startup.sh $(ROOT)/build/primecheck $(ROOT)/build/bench/bare_window

format:
	clang-format -i $(ROOT)/check/*.h $(ROOT)/check/*.cpp $(ROOT)/tests/*.h $(ROOT)/tests/*.cpp \
	    $(ROOT)/bench/*.cpp $(ROOT)/tools/*.h $(ROOT)/tools/*.cpp $(ROOT)/ui/*.h $(ROOT)/ui/*.cpp

# Regenerates the table of base-2 pseudoprimes that IsPrime relies on (half a minute).
pseudoprimes: build
	cmake --build $(ROOT)/build --target find_base2_pseudoprimes
	$(ROOT)/build/find_base2_pseudoprimes > $(ROOT)/check/Base2Pseudoprimes.inc

# Retakes the README's screenshots on a virtual display.
screenshots: build
	$(ROOT)/tests/EndToEnd.sh $(ROOT)/build/primecheck $(ROOT)/docs/screenshots
