# SPDX-License-Identifier: GPL-3.0-or-later
# The two commands a newcomer needs: `make run` and `make test`. Each first installs what is
# missing of what it needs, and no more (tools/setup-debian, tools/setup-windows: `make
# print-packages` lists each target's packages), and builds what is out of date: `make run` and
# `make package` the program alone, the targets that test it the tests too.

BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Whether $(BUILD) builds the tests: the targets that run them say ON.
TESTS ?= OFF
GENERATOR := $(if $(shell command -v ninja 2>/dev/null),Ninja,Unix Makefiles)
SOURCES := $(sort $(shell find logic screens tests tools bench -name '*.cpp' -o -name '*.h'))

.PHONY: all setup configure build run test test-qt5 test-asan package bench fuzz format-check \
        screenshots pictures clean setup-windows qt-windows windows package-windows windows-tests \
        test-windows windows-bench setup-test setup-windows-tests print-packages setup-arm64 arm64 \
        package-arm64 test-arm64 arm64-bench package-offline package-offline-arm64 \
        qt-windows-x86 windows-x86 windows-x86-tests test-windows-x86

all: build

# The build's packages, and the test toolset with them for the targets that test.
setup:
	@tools/setup-debian $(if $(filter ON,$(TESTS)),build test,build)
setup-test:
	@tools/setup-debian build test

# What each target installs, as it installs it.
print-packages:
	@show() { echo "make $$1: $$2 $$3"; $$2 --print $$3 | fmt -w 96 | sed 's/^/    /'; }; \
	show "run, package, package-offline" tools/setup-debian build; \
	show "test, test-qt5, test-asan, bench, fuzz, format-check, pictures, screenshots" \
	  tools/setup-debian "build test"; \
	show "windows, package-windows" tools/setup-windows windows; \
	show "windows-tests, test-windows" tools/setup-windows "windows test-windows"; \
	show "arm64, package-arm64, package-offline-arm64, test-arm64 (beside make run's, and make test's for test-arm64)" \
	  tools/setup-arm64

configure: setup
	@if [ -f $(BUILD)/CMakeCache.txt ]; then \
	  cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DMECHANICS_BUILD_TESTS=$(TESTS) \
	    $(CMAKE_FLAGS) >/dev/null; \
	else \
	  cmake -S . -B $(BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	    -DMECHANICS_BUILD_TESTS=$(TESTS) $(CMAKE_FLAGS); \
	fi

build: configure
	@cmake --build $(BUILD) --parallel $(JOBS)

run: build
	$(BUILD)/mechanics-test

# The picture reader's fuzz target, in a build of its own with clang; FUZZ_SECONDS long.
FUZZ_SECONDS ?= 300
fuzz: setup-test
	@[ -f build-fuzz/CMakeCache.txt ] || cmake -S . -B build-fuzz -G "$(GENERATOR)" \
	  -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo
	@cmake -S . -B build-fuzz -DMECHANICS_FUZZ=ON -DMECHANICS_BUILD_TESTS=OFF >/dev/null
	@cmake --build build-fuzz --parallel $(JOBS) --target fuzz_metafile
	@mkdir -p fuzz-corpus && cp -n assets/*.wmf tests/fuzz/seeds/*.wmf fuzz-corpus/
	build-fuzz/tests/fuzz/fuzz_metafile -max_total_time=$(FUZZ_SECONDS) -max_len=100000 \
	  -rss_limit_mb=4096 -print_final_stats=1 fuzz-corpus

# Every C++ file as .clang-format lays it out, by the clang-format that setup installs. Each file
# is compared with the formatter's output: its --dry-run reports namespaces with Cyrillic names
# that it would leave as they are.
format-check: setup-test
	@unformatted=; for f in $(SOURCES); do \
	  clang-format-14 "$$f" | cmp -s - "$$f" || unformatted="$$unformatted $$f"; done; \
	if [ -n "$$unformatted" ]; then \
	  echo "format-check: not as .clang-format lays them out (clang-format-14 -i):$$unformatted"; \
	  exit 1; fi
	@echo "format-check: $(words $(SOURCES)) files as .clang-format lays them out"

test: format-check
	@$(MAKE) --no-print-directory package TESTS=ON
	@$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=20
	@$(MAKE) --no-print-directory test-qt5
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel $(JOBS)

# The program and its tests again on Debian's Qt 5.15, which still builds for Windows 7, in a
# build of their own, so that the second Qt cannot rot unseen: every test but the walks on the
# desktops and the benchmarks, which are the Qt 6 program's.
QT5_BUILD ?= build-qt5
test-qt5: setup-test
	@$(MAKE) --no-print-directory build BUILD=$(QT5_BUILD) TESTS=ON \
	  CMAKE_FLAGS="$(CMAKE_FLAGS) -DMECHANICS_QT=5 -DMECHANICS_E2E=OFF"
	cd $(QT5_BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel $(JOBS)

# Every test again, on a build with AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan:
	@$(MAKE) --no-print-directory build BUILD=build-asan BUILD_TYPE=Debug TESTS=ON \
	  CMAKE_FLAGS="$(CMAKE_FLAGS) -DMECHANICS_SANITIZE=ON"
	cd build-asan && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	  UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure --parallel $(JOBS)

# Benchmarks on a Release build; writes docs/benchmarks.md. Where the static Qt for Windows is
# built (make windows), the Windows build and its floor are timed under Wine too; where Debian's
# arm64 Qt is installed (make arm64), the arm64 build and its floor under qemu-user.
ARM64_QT = $(wildcard /usr/lib/aarch64-linux-gnu/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake)
bench: setup-test
	@[ -f build-bench/CMakeCache.txt ] || cmake -S . -B build-bench -G "$(GENERATOR)" \
	  -DCMAKE_BUILD_TYPE=Release
	@cmake -S . -B build-bench -DMECHANICS_BENCH=ON -DMECHANICS_BUILD_TESTS=OFF >/dev/null
	@cmake --build build-bench --parallel $(JOBS)
	@if [ -f "$(QT_WINDOWS)/.complete" ]; then $(MAKE) --no-print-directory windows-bench; fi
	@$(if $(ARM64_QT),$(MAKE) --no-print-directory arm64-bench)
	/usr/bin/python3 bench/run_bench.py --build build-bench --out docs/benchmarks.md \
	  $(if $(wildcard $(QT_WINDOWS)/.complete),--windows-build $(WINDOWS_BENCH)) \
	  $(if $(ARM64_QT),--arm64-build $(ARM64_BENCH))

# An installable Debian package in $(BUILD), its dependencies found by dpkg-shlibdeps.
package: build
	cd $(BUILD) && cpack -G DEB

# The offline bundle beside the package: $(BUILD)/offline/, a folder that a fresh Debian 12
# computer installs the program from with no network (its install.sh), and one archive of it,
# $(BUILD)/mechanics-test_<version>_<arch>_offline.tar (tools/offline/make-bundle).
PACKAGE_VERSION = $(shell cmake -DSOURCE_DIR=. -P packaging/version.cmake)
package-offline: package
	@/usr/bin/python3 tools/offline/make-bundle --out $(BUILD)/offline \
	  --deb $(BUILD)/mechanics-test_$(PACKAGE_VERSION)_$$(dpkg --print-architecture).deb

# The question pictures are committed; this writes them anew from their items.
pictures:
	@$(MAKE) --no-print-directory configure TESTS=ON
	@cmake -S . -B $(BUILD) -DMECHANICS_BUILD_TOOLS=ON >/dev/null
	@cmake --build $(BUILD) --target make_pictures
	$(BUILD)/tools/make_pictures assets

screenshots:
	@$(MAKE) --no-print-directory configure TESTS=ON
	@cmake -S . -B $(BUILD) -DMECHANICS_BUILD_TOOLS=ON >/dev/null
	@cmake --build $(BUILD) --target screenshots mechanics-test expected_layouts
	$(BUILD)/tools/screenshots docs/screenshots
	/usr/bin/python3 tests/e2e/e2e.py --program $(BUILD)/mechanics-test --desktop wayland \
	  --layouts $(BUILD)/tests/support/expected_layouts --screenshot docs/screenshots/form1-wayland.png

# Windows, cross-built here with MinGW-w64: one static .exe, its installer and zip, and their
# tests under Wine. The static Qt is built once into a cache outside the clone
# (tools/windows/build-qt); JOBS compile jobs build it.
WINDOWS_BUILD ?= build-windows
WINDOWS_TESTS ?= build-windows-tests
QT_WINDOWS = $(shell tools/windows/build-qt --print-prefix)

setup-windows:
	@tools/setup-windows windows
setup-windows-tests:
	@tools/setup-windows windows test-windows

qt-windows: setup-windows
	@JOBS=$(JOBS) tools/windows/build-qt >/dev/null

windows: qt-windows
	@[ -f $(WINDOWS_BUILD)/CMakeCache.txt ] || $(QT_WINDOWS)/bin/qt-cmake -S . -B $(WINDOWS_BUILD) \
	  -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	@cmake --build $(WINDOWS_BUILD) --parallel $(JOBS) --target mechanics-test
	@tools/windows/check-imports --windows 10.1809 $(WINDOWS_BUILD)/mechanics-test.exe

# The 32-bit program, for Windows 7 SP1 and every later Windows, 32- and 64-bit: the same
# sources on a static Qt 5.15 of its own (tools/windows/build-qt --qt=5), built for Windows 7.
WINDOWS_X86_BUILD ?= build-windows-x86
WINDOWS_X86_TESTS ?= build-windows-x86-tests
QT_WINDOWS_X86 = $(shell tools/windows/build-qt --qt=5 --print-prefix)
QT_WINDOWS_X86_CMAKE = cmake -DCMAKE_TOOLCHAIN_FILE=$(QT_WINDOWS_X86)/mingw-w64-i686.cmake \
  -DCMAKE_PREFIX_PATH=$(QT_WINDOWS_X86) -DMECHANICS_QT=5

qt-windows-x86: setup-windows
	@JOBS=$(JOBS) tools/windows/build-qt --qt=5 >/dev/null

windows-x86: qt-windows-x86
	@[ -f $(WINDOWS_X86_BUILD)/CMakeCache.txt ] || $(QT_WINDOWS_X86_CMAKE) -S . \
	  -B $(WINDOWS_X86_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	@cmake --build $(WINDOWS_X86_BUILD) --parallel $(JOBS) --target mechanics-test
	@tools/windows/check-imports --windows 7 $(WINDOWS_X86_BUILD)/mechanics-test.exe

# The program and the benchmarks' floor for Windows, for make bench.
WINDOWS_BENCH ?= build-windows-bench
windows-bench: setup-windows-tests
	@[ -f $(WINDOWS_BENCH)/CMakeCache.txt ] || $(QT_WINDOWS)/bin/qt-cmake -S . -B $(WINDOWS_BENCH) \
	  -G Ninja -DCMAKE_BUILD_TYPE=Release -DMECHANICS_BENCH=ON $(CMAKE_FLAGS)
	@cmake --build $(WINDOWS_BENCH) --parallel $(JOBS) --target mechanics-test bare_floor

# The packages of both Windows programs, in $(WINDOWS_BUILD), each named with the package version:
# the installer (NSIS), which puts on each computer the program it runs, the Windows Installer
# package (MSI) of each program, x64 and x86, and the zip of both. Signed where SIGNING_CERT names a
# certificate (a PKCS#12 file), SIGNING_PASSWORD_FILE a file of its password, and, if given,
# SIGNING_TIMESTAMP an RFC 3161 timestamp server: the programs, the installer, the uninstaller it
# writes and the MSIs (tools/windows/sign); unsigned without SIGNING_CERT.
export SIGNING_CERT SIGNING_PASSWORD_FILE SIGNING_TIMESTAMP
package-windows: windows windows-x86
	@cmake -B $(WINDOWS_BUILD) -DMECHANICS_X86_PROGRAM=$(abspath $(WINDOWS_X86_BUILD))/mechanics-test.exe >/dev/null
	@cmake --build $(WINDOWS_BUILD) --target windows_installer windows_msi windows_zip
	@version=$$(cmake -DSOURCE_DIR=. -P packaging/version.cmake) && \
	  ls -l $(WINDOWS_BUILD)/mechanics-test-$$version-setup.exe \
	    $(WINDOWS_BUILD)/mechanics-test-$$version-x64.msi \
	    $(WINDOWS_BUILD)/mechanics-test-$$version-x86.msi \
	    $(WINDOWS_BUILD)/mechanics-test-$$version-windows.zip

# The unit and screen tests cross-built, each run under Wine by ctest.
windows-tests: qt-windows setup-windows-tests
	@[ -f $(WINDOWS_TESTS)/CMakeCache.txt ] || $(QT_WINDOWS)/bin/qt-cmake -S . -B $(WINDOWS_TESTS) \
	  -G Ninja -DCMAKE_BUILD_TYPE=Release -DMECHANICS_BUILD_TESTS=ON -DMECHANICS_E2E=OFF \
	  -DCMAKE_CROSSCOMPILING_EMULATOR=$(CURDIR)/tools/windows/wine-run $(CMAKE_FLAGS)
	@cmake --build $(WINDOWS_TESTS) --parallel $(JOBS)

# The same for the 32-bit program.
windows-x86-tests: qt-windows-x86 setup-windows-tests
	@[ -f $(WINDOWS_X86_TESTS)/CMakeCache.txt ] || $(QT_WINDOWS_X86_CMAKE) -S . \
	  -B $(WINDOWS_X86_TESTS) -G Ninja -DCMAKE_BUILD_TYPE=Release -DMECHANICS_BUILD_TESTS=ON \
	  -DMECHANICS_E2E=OFF -DCMAKE_CROSSCOMPILING_EMULATOR=$(CURDIR)/tools/windows/wine-run \
	  $(CMAKE_FLAGS)
	@cmake --build $(WINDOWS_X86_TESTS) --parallel $(JOBS)

# Everything under Wine on a private X server: the unit and screen tests, the student's walk
# against the .exe, the packages' versions and the program's manifest, and the installer and
# the MSI installed, upgraded and removed silently; then the packages built again, signed with
# a certificate made for the test, into $(WINDOWS_BUILD)-signed, their signatures checked and
# the signed installers installed, run and removed (tools/windows/test-signed). The 32-bit
# program's round (test-windows-x86's) runs beside these two, as each round has X servers and Wine
# folders of its own and spends most of its time waiting for what the programs show: its log
# follows theirs, and the target fails if any of the three does. Everything is built before
# the rounds start: none of them builds what another is testing.
test-windows: package-windows windows-tests windows-x86-tests
	@cmake --build $(WINDOWS_BUILD) --target windows_msi_newer windows_installer_newer
	@x86_log=$$(mktemp) && status=0 && \
	  { $(WINDOWS_X86_ROUND) >"$$x86_log" 2>&1 & x86=$$!; } && \
	  { tools/windows/test-windows $(WINDOWS_TESTS) $(WINDOWS_BUILD) $(JOBS) || status=1; } && \
	  { tools/windows/test-signed $(WINDOWS_TESTS) $(WINDOWS_BUILD)-signed $(JOBS) || status=1; } && \
	  { wait $$x86 || status=1; } && \
	  echo "test-windows: the 32-bit program's round, beside the others:" && \
	  cat "$$x86_log" && rm -f "$$x86_log" && exit $$status

# The same for the 32-bit program, in 32-bit Wine folders set to Windows 7 SP1: its unit and
# screen tests, its manifest and imports, the student's walk, the packages' installers as a
# 32-bit Windows 7 gets them, and what screen readers are given on Windows 10 and on Windows 7.
WINDOWS_X86_ROUND = PACKAGES_BUILD=$(WINDOWS_BUILD) tools/windows/test-windows $(WINDOWS_X86_TESTS) \
  $(WINDOWS_X86_BUILD) $(JOBS)
test-windows-x86: package-windows windows-x86-tests
	@cmake --build $(WINDOWS_BUILD) --target windows_msi_newer windows_installer_newer
	$(WINDOWS_X86_ROUND)

# arm64 (Raspberry Pi OS and Debian on 64-bit ARM), cross-built here against Debian's own arm64
# Qt, installed beside the build machine's through multiarch (tools/setup-arm64), and run under
# qemu-user: the program, its package, and its tests.
ARM64_BUILD ?= build-arm64
ARM64_BENCH ?= build-arm64-bench
ARM64_TOOLCHAIN := -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/tools/arm64/aarch64-linux-gnu.cmake

setup-arm64: setup
	@tools/setup-arm64

# As $(BUILD): the program alone, or with its tests when TESTS=ON (make test-arm64).
arm64: setup-arm64
	@if [ -f $(ARM64_BUILD)/CMakeCache.txt ]; then \
	  cmake -S . -B $(ARM64_BUILD) -DMECHANICS_BUILD_TESTS=$(TESTS) $(CMAKE_FLAGS) >/dev/null; \
	else \
	  cmake -S . -B $(ARM64_BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	    $(ARM64_TOOLCHAIN) -DMECHANICS_BUILD_TESTS=$(TESTS) $(CMAKE_FLAGS); \
	fi
	@cmake --build $(ARM64_BUILD) --parallel $(JOBS)

# $(ARM64_BUILD)/mechanics-test_<version>_arm64.deb, its dependencies found by dpkg-shlibdeps in
# the arm64 libraries' own records.
package-arm64: arm64
	cd $(ARM64_BUILD) && cpack -G DEB

# The offline bundle for arm64 computers, as package-offline: $(ARM64_BUILD)/offline/ and its archive.
package-offline-arm64: package-arm64
	@/usr/bin/python3 tools/offline/make-bundle --out $(ARM64_BUILD)/offline \
	  --deb $(ARM64_BUILD)/mechanics-test_$(PACKAGE_VERSION)_arm64.deb

# The unit and screen tests under qemu-user, a walk of the emulated program on a private X
# server, the package's contents and dependencies, and the benchmark's emulated start-up once.
test-arm64: setup-test
	@$(MAKE) --no-print-directory package-arm64 TESTS=ON
	cd $(ARM64_BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel $(JOBS)
	/usr/bin/python3 bench/run_bench.py --arm64-build $(ARM64_BUILD) --short \
	  --out $(ARM64_BUILD)/bench_short.md

# The arm64 program and the benchmarks' floor in a Release build, for make bench.
arm64-bench: setup-test
	@tools/setup-arm64
	@[ -f $(ARM64_BENCH)/CMakeCache.txt ] || cmake -S . -B $(ARM64_BENCH) -G "$(GENERATOR)" \
	  -DCMAKE_BUILD_TYPE=Release -DMECHANICS_BENCH=ON -DMECHANICS_BUILD_TESTS=OFF \
	  $(ARM64_TOOLCHAIN) $(CMAKE_FLAGS)
	@cmake --build $(ARM64_BENCH) --parallel $(JOBS) --target mechanics-test bare_floor

clean:
	rm -rf $(BUILD) $(QT5_BUILD) build-fuzz build-asan build-bench $(WINDOWS_BUILD) \
	  $(WINDOWS_BUILD)-signed $(WINDOWS_TESTS) $(WINDOWS_BENCH) $(WINDOWS_X86_BUILD) \
	  $(WINDOWS_X86_TESTS) $(ARM64_BUILD) $(ARM64_BENCH)
