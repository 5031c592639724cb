#!/usr/bin/env bash
# Remakes the README's screenshots with the end-to-end test's own tooling:
# the real program under Xvfb at its design size and after a resize.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh >/dev/null
FAS_SCREENSHOTS="$PWD/docs" /usr/bin/python3 tests/e2e/window_test.py "${BUILD_DIR:-build}/app/formautosize" \
    WindowTest.test_shows_the_window_records_its_layout_and_closes_cleanly
ls -l docs/*.png
