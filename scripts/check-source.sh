#!/usr/bin/env bash
# Checks what the compiler does not: that includes only point down the
# layers, that Qt stays inside the toolkit's Qt backend (toolkit/qt/), that
# the toolkit's behaviour includes no backend, that nothing outside registry/
# includes the SQLite hive's inside, and that no line of code is longer than
# .clang-format's 120 columns. With --graph it prints, for each
# layer, how many of its include lines name each layer.
#
# The layers, from the bottom: registry (the store), toolkit (the controls,
# over a backend for each platform in toolkit/<platform>/), layout (capture and re-layout), app (the program), tools (the
# registry tool, over registry only). tests/ and bench/ may use any of them.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed=(
    [registry]="registry"
    [toolkit]="toolkit"
    [layout]="layout toolkit registry"
    [app]="app layout toolkit registry"
    [tools]="tools registry"
)
layers="registry toolkit layout app tools"

if [[ ${1:-} == --graph ]]; then
    for layer in $layers tests bench; do
        echo "$layer:"
        git ls-files "$layer" | grep -E '\.(cpp|h|inc)$' | xargs grep -ohE '^#include "[a-z]+/' |
            sed -E 's/^#include "([a-z]+)\//\1/' | sort | uniq -c | sort -rn | sed 's/^/   /'
    done
    exit 0
fi

failures=0
fail() {
    echo "$1" >&2
    failures=$((failures + 1))
}

for layer in $layers; do
    while IFS= read -r file; do
        while IFS= read -r line; do
            target=$(sed -E 's/^[0-9]+:#include "([^"]+)".*/\1/' <<<"${line}")
            folder=${target%%/*}
            if [[ $target != */* ]]; then
                fail "$file:${line%%:*}: \"$target\" does not name its layer's folder"
            elif [[ " ${allowed[$layer]} " != *" $folder "* ]]; then
                fail "$file:${line%%:*}: $layer may not include $target"
            fi
        done < <(grep -nE '^#include "' "$file" || true)
        if [[ $file != toolkit/qt/* ]] && grep -qE '^#include <Q' "$file"; then
            fail "$file: a Qt header outside the toolkit's Qt backend"
        fi
        # The behaviour sees the platform only through toolkit/Peer.h.
        if [[ $file == toolkit/* && $file != toolkit/*/* ]] && grep -qE '^#include "toolkit/[a-z0-9]+/' "$file"; then
            fail "$file: the toolkit's behaviour includes a backend"
        fi
    done < <(git ls-files "$layer" | grep -E '\.(cpp|h|inc)$')
done

# The SQLite hive's inside (registry/SqliteHive<Part>.h) is for the hive's
# own files; everything else, tests included, goes through SqliteHive.h.
while IFS= read -r inside; do
    fail "${inside%:*}: the SQLite hive's inside included outside registry/"
done < <(git ls-files '*.cpp' '*.h' '*.inc' | grep -v '^registry/' |
    xargs grep -nE '^#include "registry/SqliteHive[A-Z][A-Za-z]*\.h"' || true)

while IFS= read -r long; do
    fail "$long: longer than 120 columns"
done < <(git ls-files '*.cpp' '*.h' | xargs awk 'length($0) > 120 { print FILENAME ":" FNR }')

if ((failures > 0)); then
    echo "$failures source check(s) failed" >&2
    exit 1
fi
echo "source checks passed: includes point down the layers, Qt stays in toolkit/qt/, the hive's inside in registry/, lines fit 120 columns"
