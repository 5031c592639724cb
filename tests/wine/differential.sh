#!/usr/bin/env bash
# Runs the same generated call sequences on the SQLite hive (the native
# replay) and on Wine's registry (the Windows replay) and fails at the first
# seed whose transcripts differ, showing where.
#   differential.sh NATIVE_REPLAY WINDOWS_REPLAY SEED...
set -uo pipefail
native=$1
windows=$2
shift 2
count=${FAS_REPLAY_COUNT:-3000}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/fas-differential-XXXXXX")
export FAS_WINEPREFIX=$work/prefix
mkdir -p "$FAS_WINEPREFIX"
cleanup() {
    WINEPREFIX=$FAS_WINEPREFIX /usr/lib/wine/wineserver64 -k 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

passed=0
failed=0
for seed in "$@"; do
    "$native" "$seed" "$count" >"$work/hive.txt"
    "$here/run-under-wine.sh" "$windows" "$seed" "$count" 2>/dev/null | tr -d '\r' >"$work/wine.txt"
    if diff -u "$work/wine.txt" "$work/hive.txt" >"$work/diff.txt"; then
        echo "seed $seed: $count calls, transcripts identical"
        passed=$((passed + 1))
    else
        echo "seed $seed: transcripts differ (- Wine, + hive):"
        head -n 40 "$work/diff.txt"
        failed=$((failed + 1))
    fi
done
echo "$passed passed, $failed failed"
((failed == 0))
