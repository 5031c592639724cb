#!/usr/bin/env bash
# Sets up a fresh machine, checks the sources (layers, line length), builds
# everything with warnings as errors (natively, for Windows, with the
# sanitizers and for fuzzing) and runs every test: the Windows suites and the
# differential test under Wine, the whole suite built with AddressSanitizer
# and UndefinedBehaviorSanitizer, the fuzzers for a bounded time
# (FAS_FUZZ_SECONDS each, default 60), and last the native suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/check-source.sh
export FAS_WARNINGS_AS_ERRORS=ON
scripts/build.sh
scripts/build-windows.sh
scripts/build-checks.sh

ctest --test-dir "${WIN64_BUILD_DIR:-build-win64}" --output-on-failure --timeout 900
# A leak found at exit ends the program with 23, not the 1 that the program
# itself gives when it cannot open its window, so the two are told apart.
LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0:exitcode=23" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir build-asan --output-on-failure --timeout 900
tests/fuzz/run.sh build-fuzz "${FAS_FUZZ_SECONDS:-60}"
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure --timeout 900
