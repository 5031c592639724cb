#!/usr/bin/env bash
# Sets up what is missing, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
program="${BUILD_DIR:-build}/app/formautosize"
if [[ ! -x $program ]]; then
    echo "formautosize: the window is not built yet; only the registry layer exists so far." >&2
    echo "Run scripts/test.sh to build it and run its tests." >&2
    exit 1
fi
exec "$program"
