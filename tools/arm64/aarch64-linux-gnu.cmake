# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-compiling for Debian on 64-bit ARM (arm64) with Debian's cross compiler, against the
# arm64 packages that multiarch installs beside the build machine's own (tools/setup-arm64):
# their headers are in /usr/include and its aarch64-linux-gnu folder, their libraries in
# /usr/lib/aarch64-linux-gnu. Qt's tools that run at build time (moc, rcc, uic) are the build
# machine's own Qt's, of the same version (QT_HOST_PATH). What is built runs under qemu-user,
# which finds the arm64 loader and libraries where multiarch puts them.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Packages and libraries are searched in the multiarch folders of arm64, programs on the build
# machine.
set(CMAKE_FIND_ROOT_PATH /usr/lib/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_PREFIX_PATH /usr/lib/aarch64-linux-gnu/cmake)
set(QT_HOST_PATH /usr)
execute_process(COMMAND dpkg-architecture -qDEB_BUILD_MULTIARCH OUTPUT_VARIABLE build_multiarch
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${build_multiarch}/cmake)

# pkg-config (fontconfig's, freetype's) reads the arm64 .pc files, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# The tests and the tools built with the program run under qemu-user, started by name: a CI
# machine may lack binfmt_misc. qemu-run lets an emulated Qt program start processes.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/qemu-run)

# The Debian package's architecture.
set(MECHANICS_DEB_ARCHITECTURE arm64)
