#!/usr/bin/env bash
# Runs a Windows program under Wine 64-bit in a private prefix with Wine's
# own debug output off. The prefix is FAS_WINEPREFIX when set (so that a
# suite of runs pays for Wine's first start once), or else a fresh temporary
# one removed afterwards. The program sees no display unless
# FAS_WINE_KEEP_DISPLAY is 1.
set -uo pipefail
wine=/usr/lib/wine/wine64
[[ -x $wine ]] || wine=$(command -v wine64) || { echo "error: wine64 is not installed" >&2; exit 1; }
server=$(dirname "$wine")/wineserver64
[[ -x $server ]] || server=wineserver

own=0
prefix=${FAS_WINEPREFIX:-}
if [[ -z $prefix ]]; then
    prefix=$(mktemp -d "${TMPDIR:-/tmp}/fas-wine-XXXXXX")
    own=1
fi
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [[ ${FAS_WINE_KEEP_DISPLAY:-0} != 1 ]]; then
    unset DISPLAY
fi
unset WAYLAND_DISPLAY

"$wine" "$@"
status=$?
if ((own)); then
    WINEPREFIX=$prefix "$server" -k 2>/dev/null
    rm -rf "$prefix"
fi
exit $status
