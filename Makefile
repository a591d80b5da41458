# make run   installs what the program needs, builds it, and starts it in the current directory
# make test  installs the rest, builds every tree, and runs every test
# make package  builds the Debian packages and the Windows zip into dist/
# make fuzz  fuzzes the input file reader for FUZZ_SECONDS; make lint runs the static analysis
ROOT := $(patsubst %/,%,$(dir $(abspath $(lastword $(MAKEFILE_LIST)))))
JOBS ?= $(shell nproc)
DEPS := $(ROOT)/tools/install-deps
CONFIGURE := cmake -S $(ROOT) -DCMAKE_BUILD_TYPE=Release
# Configures build-win32 or build-win64 with its mingw-w64 tool chain.
configure-windows = $(CONFIGURE) -B $(ROOT)/build-win$(1) \
    -DCMAKE_TOOLCHAIN_FILE=$(ROOT)/cmake/$(if $(filter 32,$(1)),i686,x86_64)-w64-mingw32.cmake

FUZZ_SECONDS ?= 60

.PHONY: run program test build build-sanitize build-montgomery32 windows win32 win64 package \
    bench format pseudoprimes screenshots fuzz lint configure-sanitize

run: program
	$(ROOT)/build/primecheck

# The program alone, without its tests and benchmarks.
program:
	$(DEPS) program
	$(CONFIGURE) -B $(ROOT)/build -DBUILD_TESTING=OFF -DPRIMECHECK_BENCHMARKS=OFF
	cmake --build $(ROOT)/build -j $(JOBS) --target primecheck

# Every tree is built and tested even when an earlier one fails, and the run then fails naming
# each step that did. The 32-bit Windows tests run through build-win32/wine: natively where the
# machine executes 32-bit code, elsewhere under qemu-i386 (label emulated). The Windows soak test
# names the counts the system does not keep (under Wine, the GDI and USER objects and the handles)
# and passes or fails on the rest. The soak tests carry the label soak; build-sanitize runs the
# reader's fuzzer for 30 seconds. The package tests in build check dist/, built first.
TREES := build build-sanitize build-montgomery32 build-win64 build-win32
test:
	@failed=""; \
	for step in $(TREES:build-win%=win%) lint package; do \
	    $(MAKE) -C $(ROOT) $$step || failed="$$failed $$step"; \
	done; \
	for tree in $(TREES); do \
	    case " $$failed " in *" $$tree "*|*" $${tree#build-} "*) continue ;; esac; \
	    ctest --test-dir $(ROOT)/$$tree --output-on-failure || failed="$$failed $$tree"; \
	done; \
	for tree in $(TREES); do \
	    sort -u $(ROOT)/$$tree/Testing/Temporary/LastTest.log 2>/dev/null | sed -n \
	        -e "s/^SKIPPED: /$$tree: skipped: /p" -e "s/^32-bit Windows code runs/$$tree: &/p"; \
	done; \
	if [ -n "$$failed" ]; then echo "make test: failed:$$failed" >&2; exit 1; fi

build:
	$(DEPS) program tests bench package-checks
	$(CONFIGURE) -B $(ROOT)/build -DBUILD_TESTING=ON -DPRIMECHECK_BENCHMARKS=ON
	cmake --build $(ROOT)/build -j $(JOBS)

# Built with clang, the other trees with g++, so that both compilers keep the code free of
# warnings; here a warning fails the build. clang also brings libFuzzer for the reader's fuzzer.
build-sanitize: configure-sanitize
	cmake --build $(ROOT)/build-sanitize -j $(JOBS)

configure-sanitize:
	$(DEPS) program tests
	cmake -S $(ROOT) -B $(ROOT)/build-sanitize -DCMAKE_BUILD_TYPE=Debug \
	    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
	    -DPRIMECHECK_SANITIZE=ON -DPRIMECHECK_BENCHMARKS=OFF

# Fails on any input that breaks the reader, and keeps it in build-sanitize/tests/fuzz/findings.
fuzz: configure-sanitize
	cmake --build $(ROOT)/build-sanitize -j $(JOBS) --target number_file_fuzzer
	$(ROOT)/tests/fuzz/RunFuzzer.sh $(ROOT)/build-sanitize/tests/fuzz/number_file_fuzzer \
	    $(FUZZ_SECONDS)

# clang-tidy on the code of check/, ui/, tests/ and tools/ that builds on Linux, as build-sanitize
# compiles it.
lint: build-sanitize
	$(ROOT)/tools/lint $(ROOT)/build-sanitize $(JOBS)

# The core alone with the 32-bit arithmetic of the shipped Windows program, proven natively.
build-montgomery32:
	$(DEPS) program tests
	$(CONFIGURE) -B $(ROOT)/build-montgomery32 -DPRIMECHECK_MONTGOMERY32=ON \
	    -DPRIMECHECK_GUI=OFF -DPRIMECHECK_BENCHMARKS=OFF
	cmake --build $(ROOT)/build-montgomery32 -j $(JOBS)

# build-win32/primecheck.exe is the program that ships; build-win64 is the same source for
# x86-64, whose tests run under 64-bit Wine on any x86-64 machine.
windows: win32 win64

win32 win64: win%:
	$(DEPS) windows
	$(call configure-windows,$*)
	cmake --build $(ROOT)/build-$@ -j $(JOBS)

# The packages build only the programs, not their tests: a Debian package for each release in
# tools/releases, from a copy of the tree (build-deb) in a clean root of that release made by
# pbuilder (kept in build-cache), and the zip around primecheck.exe, built in a root of the first
# release. Making and entering the roots takes root: through sudo for a user.
package:
	$(DEPS) package
	JOBS=$(JOBS) $(ROOT)/tools/package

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

# Retakes the README's screenshots on a virtual display, at 96 and at 144 dpi, and the shipped
# Windows program's under Wine.
screenshots: program win32
	$(DEPS) screenshots
	$(ROOT)/tests/EndToEnd.sh -o $(ROOT)/docs/screenshots $(ROOT)/build/primecheck
	$(ROOT)/tests/EndToEnd.sh -d 144 -o $(ROOT)/docs/screenshots $(ROOT)/build/primecheck
	$(ROOT)/tests/WindowsScreenshot.sh $(ROOT)/build-win32/wine $(ROOT)/build-win32/primecheck.exe \
	    $(ROOT)/docs/screenshots/windows-verdict.png
