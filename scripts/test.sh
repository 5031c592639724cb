#!/usr/bin/env bash
# Sets up a fresh machine, builds everything (natively and for Windows) and
# runs every test: the registry suites and the differential test under Wine
# first, then the native suites.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
scripts/build-windows.sh
ctest --test-dir build-win64 --output-on-failure --timeout 900
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure --timeout 600
