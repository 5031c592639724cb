#!/usr/bin/env bash
# Configures and builds the project into build/ (or $BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DFAS_WARNINGS_AS_ERRORS="${FAS_WARNINGS_AS_ERRORS:-OFF}" \
    -DFAS_WIN64_BUILD_DIR="$(realpath -m "${WIN64_BUILD_DIR:-build-win64}")" "$@"
cmake --build "$build"
