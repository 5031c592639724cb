#!/usr/bin/env bash
# Runs each libFuzzer target for a bounded time, starting from the seed
# corpus in the repository (copied, so the repository is not written), and
# prints how many inputs each ran.
#   run.sh BUILD_FUZZ_DIR [SECONDS_EACH]
set -euo pipefail
build=$1
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/fas-fuzz-XXXXXX")
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
for target in accessor regfile; do
    mkdir -p "$work/$target"
    cp "$here/corpus/$target/"* "$work/$target/"
    if "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$work/" "$work/$target" >"$work/$target.log" 2>&1; then
        echo "fuzz_$target: $(grep -E '^Done [0-9]+ runs' "$work/$target.log")"
        passed=$((passed + 1))
    else
        echo "fuzz_$target FAILED:"
        tail -n 40 "$work/$target.log"
        for crash in "$work"/crash-* "$work"/leak-* "$work"/timeout-*; do
            [[ -e $crash ]] && { echo "input:"; od -A x -t x1z "$crash" | head -n 20; }
        done
        failed=$((failed + 1))
    fi
done
echo "$passed passed, $failed failed"
((failed == 0))
