#!/usr/bin/env bash
# Runs the benchmarks named (crash, hook, chain, freeze, box; all of them when none is) of the shipped build/win32/scmcrash.asi under Wine and prints their tables:
# first the crash path's latency, then the hook's cost per script command, whose last line reads
# `hook/reference: R`, then the hook chained with the tests' mod DLL, then a minute of the game's
# loop for the freeze watch's cost. Builds with the win32 preset
# when needed, keeps its own Wine prefix under build/win32 and its own Xvfb for the message boxes. A benchmark: it prints figures, it does not
# pass or fail on them (it fails only when a variant breaks the hook's contract).
set -euo pipefail
cd "$(dirname "$0")/.."

build=$PWD/build/win32
[ -f "$build/CMakeCache.txt" ] || cmake --preset win32 >/dev/null
cmake --build --preset win32 --target scmcrash_bench >/dev/null

export WINEPREFIX=$build/bench-wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winedbg.exe=d;mscoree,mshtml="

# A display of its own, chosen by Xvfb among the free ones.
displayfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$displayfile" >/dev/null 2>&1 &
xvfb=$!
stop() {
    kill "$xvfb" 2>/dev/null || true
    rm -f "$displayfile"
}
trap stop EXIT
for _ in $(seq 100); do
    [ -s "$displayfile" ] && break
    sleep 0.1
done
[ -s "$displayfile" ] || { echo "run.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$displayfile")

# Xvfb has no window manager, and Wine then waits 2 s for every managed window it hides (the box
# after OK): unmanaged windows keep that wait out of the crash path's figures.
[ -d "$WINEPREFIX" ] || wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1

bench=$(winepath -w "$build/bench/scmcrash_bench.exe")
plugin=$(winepath -w "$build/scmcrash.asi")
untabled=$(winepath -w "$build/bench/scmcrash_untabled.asi")
# Each benchmark named on the command line, or all five in order.
run() {
    case $1 in
        crash) wine "$bench" crash "$plugin" "$untabled" ;;
        hook) wine "$bench" hook "$plugin" ;;
        chain) wine "$bench" chain "$plugin" "$(winepath -w "$build/tests/e2e/doubles/scmcrash_mod_dll.dll")" ;;
        freeze) wine "$bench" freeze "$plugin" ;;
        box) wine "$bench" box ;;
        *) echo "run.sh: no benchmark named $1 (crash, hook, chain, freeze, box)" >&2; exit 2 ;;
    esac
}
[ $# -gt 0 ] || set -- crash hook chain freeze box
first=1
for name in "$@"; do
    [ $first = 1 ] || echo
    first=0
    run "$name"
done
# The prefix's wineserver ends by itself once its last program has.
wineserver -w
