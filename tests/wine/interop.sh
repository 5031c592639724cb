#!/usr/bin/env bash
# A tree exported by formautosize-reg imports into Wine's registry with
# Wine's own reg.exe, and Wine's export of it imports back into a fresh hive
# giving the same tree. The tree (interop.reg) has every kind of value but a
# double word of other than four bytes: Wine's reg.exe reads four bytes for
# any hex(4) list, whatever its length, so such a value cannot make the trip.
#   interop.sh PATH_TO_FORMAUTOSIZE_REG
set -euo pipefail
tool=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/fas-interop-XXXXXX")
export FAS_WINEPREFIX=$work/prefix
mkdir -p "$FAS_WINEPREFIX"
trap 'WINEPREFIX=$FAS_WINEPREFIX /usr/lib/wine/wineserver64 -k 2>/dev/null; rm -rf "$work"' EXIT
windows() { printf 'Z:%s' "${1//\//\\}"; }
ours() { XDG_STATE_HOME=$work/$1 "$tool" "${@:2}"; }

ours first import "$here/interop.reg" >/dev/null
ours first export 'HKCU\FasInterop' "$work/ours.reg" >/dev/null
"$here/run-under-wine.sh" reg import "$(windows "$work/ours.reg")" 2>/dev/null
"$here/run-under-wine.sh" reg export 'HKCU\FasInterop' "$(windows "$work/wine.reg")" /y 2>/dev/null >/dev/null
ours second import "$work/wine.reg" >/dev/null

ours first query 'HKCU\FasInterop' /s >"$work/first.txt"
ours second query 'HKCU\FasInterop' /s >"$work/second.txt"
if diff -u "$work/first.txt" "$work/second.txt"; then
    echo "1 passed, 0 failed"
else
    echo "0 passed, 1 failed: the tree that came back from Wine differs"
    exit 1
fi
