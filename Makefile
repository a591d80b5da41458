# make run   installs what the program needs, builds it, and starts it in the current directory
# make test  installs the rest, builds every tree, and runs every test
# make package  builds the Debian packages and the Windows zip into dist/
# make release PUBLIC_URL=https://HOST/PATH/ RELEASE=DIR  adds them, signed, to the home in DIR
# make verify-release RELEASE=DIR  checks a home against this tree
# make fuzz  fuzzes the input file reader for FUZZ_SECONDS; make lint runs the static analysis
ROOT := $(patsubst %/,%,$(dir $(abspath $(lastword $(MAKEFILE_LIST)))))
JOBS ?= $(shell nproc)
DEPS := $(ROOT)/tools/dev/install-deps
CONFIGURE := cmake -S $(ROOT) -DCMAKE_BUILD_TYPE=Release
# A tree compiles with JOBS jobs of its own, outside the job slots of a make that runs this one
# (make test runs two steps at a time), which make would otherwise take back with a warning.
COMPILE := env -u MAKEFLAGS -u MFLAGS cmake --build
# Configures build-win32 or build-win64 with its mingw-w64 tool chain.
configure-windows = $(CONFIGURE) -B $(ROOT)/build-win$(1) \
    -DCMAKE_TOOLCHAIN_FILE=$(ROOT)/cmake/$(if $(filter 32,$(1)),i686,x86_64)-w64-mingw32.cmake

FUZZ_SECONDS ?= 60

.PHONY: run program test build build-sanitize build-montgomery32 build-arm64 build-armhf windows \
    win32 win64 package release verify-release bench format pseudoprimes screenshots fuzz lint \
    configure-sanitize

run: program
	$(ROOT)/build/primecheck

# The program alone, without its tests and benchmarks.
program:
	$(DEPS) program
	$(CONFIGURE) -B $(ROOT)/build -DBUILD_TESTING=OFF -DPRIMECHECK_BENCHMARKS=OFF
	$(COMPILE) $(ROOT)/build -j $(JOBS) --target primecheck

# Every tree is built and tested even when another fails, and the run then fails naming each step
# that did. The 32-bit Windows tests run through build-win32/wine: natively where the machine
# executes 32-bit code, elsewhere under qemu-i386 (label emulated); the core's arm64 and armhf
# tests (build-arm64, build-armhf) under qemu-aarch64 and qemu-arm, likewise labelled. The Windows
# soak test names the counts the system does not keep (under Wine, the GDI and USER objects and the
# handles) and passes or fails on the rest. The soak tests carry the label soak; build-sanitize runs
# the reader's fuzzer for 30 seconds.
# The steps run two at a time (make -j 2), each step's output shown whole when it ends. Much of the
# packages' time is downloads, and apt and dpkg in their roots, which leave a core free: so the
# packages are built while apt installs the rest here, and then checked (the tests in
# build/tests labelled package) while the trees compile and run their other tests.
TREES := build build-sanitize build-montgomery32 build-arm64 build-armhf build-win64 build-win32
# It ends with a table of each step's time (tools/dev/time-table).
test:
	@begin=$$(date +%s); \
	$(DEPS) package || exit 1; \
	failed=$$(mktemp); stamps=$$(mktemp); \
	$(MAKE) -C $(ROOT) --no-print-directory -k -j 2 --output-sync=target test-steps \
	    FAILED_STEPS=$$failed STAMPS=$$stamps || echo test-steps >> $$failed; \
	$(ROOT)/tools/dev/time-table $$stamps \
	    $(ROOT)/build/tests/Testing/Temporary/LastTest.log $$begin; \
	rm -f $$stamps; \
	for log in $(TREES:%=$(ROOT)/%) $(ROOT)/build/tests; do \
	    sort -u $$log/Testing/Temporary/LastTest.log 2>/dev/null | sed -n \
	        -e "s|^SKIPPED: |$${log#$(ROOT)/}: skipped: |p" \
	        -e "s|^32-bit Windows code runs|$${log#$(ROOT)/}: &|p"; \
	done; \
	steps=$$(sort -u $$failed | tr '\n' ' '); \
	rm -f $$failed; \
	if [ -n "$$steps" ]; then echo "make test: failed: $$steps" >&2; exit 1; fi

# make test's steps. A step that fails is named in FAILED_STEPS and does not stop the others; tests
# whose build failed are not run. The .msi's test in build-win32 waits for the packages. The
# Linux window tests run beside the checks of the packages, however busy the machine: they send
# the window manager no request that it could handle late (tests/support/ScriptSupport.sh,
# wait_for_focus). Of the steps ready when a slot frees up, make starts the first in this order: the
# Windows tests, much of whose time is Wine waiting under emulation, before the others, and the lint
# last.
STEPS := build build-sanitize build-montgomery32 build-arm64 build-armhf win64 win32 lint package
test-steps: tested-packages tested-build-win32 tested-build-win64 tested-build-arm64 \
    tested-build-armhf tested-build-montgomery32 tested-build-sanitize tested-build made-lint
# Each step stamps its start and end into STAMPS, for the table of times.
STAMPS ?= /dev/null
stamped = start=$$(date +%s); $(1); echo "$@ $$start $$(date +%s)" >> $(STAMPS)
$(STEPS:%=made-%): made-%:
	@$(call stamped,$(MAKE) -C $(ROOT) --no-print-directory $* || echo $* >> $(FAILED_STEPS))
# All but the packages need the rest installed first, at once.
$(filter-out made-package,$(STEPS:%=made-%)): installed
installed:
	@$(call stamped,$(DEPS) program tests bench windows arm64 armhf package-checks release || \
	    echo installed >> $(FAILED_STEPS))
.PHONY: test-steps installed tested-packages $(TREES:%=tested-%)
made-lint: made-build-sanitize
# Runs the tests of folder $(1) with ctest's further arguments $(3), unless one of the steps $(2)
# failed; a failure is named by the folder.
run-tests = start=$$(date +%s); \
    failed=$$(for step in $(2); do grep -x $$step $(FAILED_STEPS); done); \
    if [ -n "$$failed" ]; then \
        echo "$(1): not tested:" $$failed "failed"; \
    else \
        ctest --test-dir $(ROOT)/$(1) --output-on-failure $(3) || echo $(1) >> $(FAILED_STEPS); \
        echo "$@ $$start $$(date +%s)" >> $(STAMPS); \
    fi
# The package checks run two at a time too: each spends much of its time in apt, dpkg and the
# mirror, one process at a time, and none shares a root with another (the root that checks a
# release's packages is made once, by the first check that needs it, while the others wait).
tested-packages: made-build made-package
	@$(call run-tests,build/tests,build package,-L package -j 2)
tested-build: made-build
	@$(call run-tests,build,build,-LE package)
tested-build-sanitize: made-build-sanitize
tested-build-montgomery32: made-build-montgomery32
tested-build-arm64: made-build-arm64
tested-build-armhf: made-build-armhf
tested-build-win64: made-win64
tested-build-win32: made-win32 made-package
tested-build-sanitize tested-build-montgomery32 tested-build-arm64 tested-build-armhf \
    tested-build-win64 tested-build-win32:
	@$(call run-tests,$(@:tested-%=%),$(patsubst build-win%,win%,$(@:tested-%=%)))

build:
	$(DEPS) program tests bench package-checks
	$(CONFIGURE) -B $(ROOT)/build -DBUILD_TESTING=ON -DPRIMECHECK_BENCHMARKS=ON
	$(COMPILE) $(ROOT)/build -j $(JOBS)

# Built with clang, the other trees with g++, so that both compilers keep the code free of
# warnings; here a warning fails the build. clang also brings libFuzzer for the reader's fuzzer.
build-sanitize: configure-sanitize
	$(COMPILE) $(ROOT)/build-sanitize -j $(JOBS)

configure-sanitize:
	$(DEPS) program tests
	cmake -S $(ROOT) -B $(ROOT)/build-sanitize -DCMAKE_BUILD_TYPE=Debug \
	    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
	    -DPRIMECHECK_SANITIZE=ON -DPRIMECHECK_BENCHMARKS=OFF

# Fails on any input that breaks the reader, and keeps it in build-sanitize/tests/fuzz/findings.
fuzz: configure-sanitize
	$(COMPILE) $(ROOT)/build-sanitize -j $(JOBS) --target number_file_fuzzer
	$(ROOT)/tests/fuzz/RunFuzzer.sh $(ROOT)/build-sanitize/tests/fuzz/number_file_fuzzer \
	    $(FUZZ_SECONDS)

# clang-tidy on the code of check/, ui/, tests/ and tools/ that builds on Linux, as build-sanitize
# compiles it.
lint: build-sanitize
	$(ROOT)/tools/dev/lint $(ROOT)/build-sanitize $(JOBS)

# The core alone with the 32-bit arithmetic of the shipped Windows program, built for this machine:
# it proves that arithmetic on every input where build-win32 runs under emulation, and takes a
# sample where build-win32 runs natively and proves it (docs/contributors.md says which build
# proves which arithmetic).
build-montgomery32:
	$(DEPS) program tests
	$(CONFIGURE) -B $(ROOT)/build-montgomery32 -DPRIMECHECK_MONTGOMERY32=ON \
	    -DPRIMECHECK_GUI=OFF -DPRIMECHECK_BENCHMARKS=OFF
	$(COMPILE) $(ROOT)/build-montgomery32 -j $(JOBS)

# The core for arm64 or armhf, cross-compiled, whose tests run under qemu's user-mode emulator.
# The tool chain's file is named by the architecture's GNU type (cmake/arm-linux-gnueabihf.cmake).
build-arm64 build-armhf: build-%:
	$(DEPS) $*
	$(CONFIGURE) -B $(ROOT)/$@ -DPRIMECHECK_GUI=OFF -DPRIMECHECK_BENCHMARKS=OFF \
	    -DCMAKE_TOOLCHAIN_FILE=$(ROOT)/cmake/$$(dpkg-architecture -a $* -q DEB_HOST_GNU_TYPE \
	        2>/dev/null).cmake
	$(COMPILE) $(ROOT)/$@ -j $(JOBS)

# build-win32/primecheck.exe is the program that ships; build-win64 is the same source for
# x86-64, whose tests run under 64-bit Wine on any x86-64 machine.
windows: win32 win64

win32 win64: win%:
	$(DEPS) windows
	$(call configure-windows,$*)
	$(COMPILE) $(ROOT)/build-$@ -j $(JOBS)

# The packages build only the programs, not their tests: a Debian package for each release in
# tools/packages/releases, from a copy of the tree (build-deb) in a clean root of that release made
# by pbuilder (kept in build-cache), and the zip around primecheck.exe, built in a root of the first
# release. Making and entering the roots takes root: through sudo for a user.
package:
	$(DEPS) package
	JOBS=$(JOBS) $(ROOT)/tools/packages/package

# Adds what make package built, signed with the project's keys, to the home in folder RELEASE: the
# home as it is published at PUBLIC_URL, the https address (ending in /) where it stays, every
# version it ever held (missing or empty for the first release). It adds this version's folder,
# with the source tarball, and writes anew the apt repository, the manifests of winget and Scoop
# and the pages; it refuses, before it signs, what docs/maintainers.md says in Making a release.
# The keys and the PIN come from the environment (tools/release/release says which).
# verify-release builds the packages of this tree and checks the home in folder RELEASE against
# them, the manifests for the address that the home names, and every earlier version against its
# signed sums.
release:
	$(DEPS) package release
	$(ROOT)/tools/release/release sign $(RELEASE)

verify-release: package
	$(DEPS) release
	$(ROOT)/tools/release/release verify $(RELEASE)
ifneq ($(filter release verify-release,$(MAKECMDGOALS)),)
ifeq ($(RELEASE),)
$(error make release and make verify-release: RELEASE=DIR names the folder of the home)
endif
endif

bench: build
	$(ROOT)/build/bench/check_bench
	$(ROOT)/bench/startup.sh $(ROOT)/build/primecheck $(ROOT)/build/bench/bare_window

format:
	clang-format -i $(ROOT)/check/*.h $(ROOT)/check/*.cpp $(ROOT)/tests/*/*.h $(ROOT)/tests/*/*.cpp \
	    $(ROOT)/bench/*.cpp $(ROOT)/tools/*/*.h $(ROOT)/tools/*/*.cpp $(ROOT)/ui/*.h $(ROOT)/ui/*.cpp

# Regenerates the table of base-2 pseudoprimes that IsPrime relies on (half a minute).
pseudoprimes: build
	$(COMPILE) $(ROOT)/build --target find_base2_pseudoprimes
	$(ROOT)/build/find_base2_pseudoprimes > $(ROOT)/check/Base2Pseudoprimes.inc

# Retakes the README's screenshots on a virtual display, at 96 and at 144 dpi, and the shipped
# Windows program's under Wine. The Linux window is shown as on Xfce, under xfwm4 and its default
# theme, on a screen of the same size at either density (1280x800 and 1920x1200), where the box,
# centred on the screen, leaves the window's button in view.
screenshots: program win32
	$(DEPS) screenshots
	PRIMECHECK_DESKTOP=xfwm4 $(ROOT)/tests/linux/EndToEnd.sh -s 1280x800 \
	    -o $(ROOT)/docs/screenshots $(ROOT)/build/primecheck
	PRIMECHECK_DESKTOP=xfwm4 $(ROOT)/tests/linux/EndToEnd.sh -s 1920x1200 -d 144 \
	    -o $(ROOT)/docs/screenshots $(ROOT)/build/primecheck
	$(ROOT)/tests/windows/WindowsScreenshot.sh $(ROOT)/build-win32/wine $(ROOT)/build-win32/primecheck.exe \
	    $(ROOT)/docs/screenshots/windows-verdict.png
