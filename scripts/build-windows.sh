#!/usr/bin/env bash
# Cross-builds the registry layer for Windows with Debian's mingw-w64:
# build-win64/ (64-bit; its tests run under Wine, the differential test
# against the native replay in build/) and build-win32/ (32-bit, the
# program's own target; compiled only, as this machine cannot run 32-bit code).
set -euo pipefail
cd "$(dirname "$0")/.."
native=${BUILD_DIR:-build}
# The native replay is named by an absolute path; BUILD_DIR may be either.
[[ $native == /* ]] || native=$PWD/$native
cmake -S . -B build-win64 -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw.cmake -DFAS_WINDOWS_ARCH=x86_64 \
    -DFAS_WARNINGS_AS_ERRORS="${FAS_WARNINGS_AS_ERRORS:-OFF}" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$PWD/tests/wine/run-under-wine.sh" \
    -DFAS_NATIVE_REPLAY="$native/tests/registry/registry_replay" -DFAS_BUILD_BENCHMARKS=ON
cmake --build build-win64
cmake -S . -B build-win32 -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw.cmake -DFAS_WINDOWS_ARCH=i686 \
    -DFAS_WARNINGS_AS_ERRORS="${FAS_WARNINGS_AS_ERRORS:-OFF}"
cmake --build build-win32
