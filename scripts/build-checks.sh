#!/usr/bin/env bash
# The checking builds: build-asan/ (everything, with AddressSanitizer and
# UndefinedBehaviorSanitizer; its whole test suite runs) and build-fuzz/ (the
# registry layer and the registry tool for libFuzzer, with clang 14).
set -euo pipefail
cd "$(dirname "$0")/.."
sanitize="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="$sanitize" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DFAS_BUILD_BENCHMARKS=OFF \
    -DFAS_WARNINGS_AS_ERRORS="${FAS_WARNINGS_AS_ERRORS:-OFF}"
cmake --build build-asan
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DFAS_BUILD_GUI=OFF -DFAS_BUILD_TESTS=OFF -DFAS_BUILD_BENCHMARKS=OFF -DFAS_BUILD_FUZZERS=ON \
    -DFAS_WARNINGS_AS_ERRORS="${FAS_WARNINGS_AS_ERRORS:-OFF}"
cmake --build build-fuzz
