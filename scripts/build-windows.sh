#!/usr/bin/env bash
# Cross-builds the program for Windows with Debian's mingw-w64, with its
# tests and its installer: build-win64/ (64-bit; its tests run under Wine,
# the differential test against the native replay in build/) and
# build-win32/ (32-bit, the program's own target; compiled only, as this
# machine cannot run 32-bit code).
# WIN64_BUILD_DIR and WIN32_BUILD_DIR name other folders.
set -euo pipefail
cd "$(dirname "$0")/.."
native=${BUILD_DIR:-build}
win64=${WIN64_BUILD_DIR:-build-win64}
win32=${WIN32_BUILD_DIR:-build-win32}
# The native replay is named by an absolute path; BUILD_DIR may be either.
[[ $native == /* ]] || native=$PWD/$native
cmake -S . -B "$win64" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw.cmake -DFAS_WINDOWS_ARCH=x86_64 \
    -DFAS_WARNINGS_AS_ERRORS="${FAS_WARNINGS_AS_ERRORS:-OFF}" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$PWD/tests/wine/run-under-wine.sh" \
    -DFAS_NATIVE_REPLAY="$native/tests/registry/registry_replay" -DFAS_BUILD_BENCHMARKS=ON
cmake --build "$win64"
cmake -S . -B "$win32" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw.cmake -DFAS_WINDOWS_ARCH=i686 \
    -DFAS_WARNINGS_AS_ERRORS="${FAS_WARNINGS_AS_ERRORS:-OFF}"
cmake --build "$win32"
