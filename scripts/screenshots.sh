#!/usr/bin/env bash
# Remakes the README's screenshots with the end-to-end tests' own tooling:
# the real program under Xvfb at its design size and after a resize, and the
# Windows build under Wine at its design size.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh >/dev/null
scripts/build-windows.sh >/dev/null
FAS_SCREENSHOTS="$PWD/docs" /usr/bin/python3 tests/e2e/window_test.py "${BUILD_DIR:-build}/app/formautosize" \
    "${BUILD_DIR:-build}/tools/formautosize-reg" WindowTest.test_shows_the_window_records_its_layout_and_closes_cleanly
FAS_SCREENSHOTS="$PWD/docs" /usr/bin/python3 tests/e2e/wine_test.py "${WIN64_BUILD_DIR:-build-win64}/app/formautosize.exe" \
    "${WIN64_BUILD_DIR:-build-win64}/tests/wine/window_probe.exe" \
    WineWindowTest.test_records_scales_reports_a_damaged_record_and_closes_on_each_desktop
ls -l docs/*.png
