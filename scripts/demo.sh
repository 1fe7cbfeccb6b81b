#!/usr/bin/env bash
# Installs what is missing, builds the plugin and runs a typical crash under Wine: the host double
# of the end-to-end tests (the stand-in for the game), copied as build/demo/gta_sa.exe so that the
# report names the game's executable as a player's does, loads build/win32/scmcrash.asi and runs
# script commands through the patched site, of main.scm's thread 'main', of the streamed script
# 'gangs' and of the mission's thread 'intro', which makes a ped and a car and then, with 0159,
# points the camera at a ped it never made: the game crashes where the camera reads that entity. The
# crash box shows on $DISPLAY, where you press OK, or, without a DISPLAY, on a headless display of
# the script's own, where the script presses OK. Either way the script saves a picture of the box,
# then prints errordump.txt (the report, an empty line and the extended section) and where the files
# are, all in build/demo, beside the data\script\main.scm that the stand-in writes as the game's, whose
# third mission its mission block holds.
set -euo pipefail
cd "$(dirname "$0")/.."

out=$PWD/build/demo
build=$PWD/build/win32
mkdir -p "$out"

# Build output goes to a log, shown only when a step fails.
Quietly() {
    "$@" >"$out/build.log" 2>&1 || { cat "$out/build.log"; echo "demo.sh: '$*' failed" >&2; exit 1; }
}

scripts/install-deps.sh
echo "Building the win32 preset..."
Quietly cmake --preset win32
Quietly cmake --build --preset win32 --target scmcrash_plugin scmcrash_host_double scmcrash_e2e_driver

export WINEPREFIX=$build/demo-wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winedbg.exe=d;mscoree,mshtml="

xvfb=
Stop() {
    # Whatever of the prefix still runs (the host double, if the script was cut short), then the display.
    wineserver -k 2>/dev/null || true
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null || true
        rm -f "$out/display"
    fi
}
trap Stop EXIT

if [ -n "${DISPLAY:-}" ] && ! xwininfo -root >/dev/null 2>&1; then
    echo "demo.sh: cannot open the display $DISPLAY; using a headless one instead"
    unset DISPLAY
fi
if [ -z "${DISPLAY:-}" ]; then
    # Xvfb picks a free display number itself and writes it to descriptor 3 once it accepts clients.
    rm -f "$out/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$out/display" >"$out/xvfb.log" 2>&1 &
    xvfb=$!
    for _ in $(seq 100); do
        [ -s "$out/display" ] && break
        sleep 0.1
    done
    [ -s "$out/display" ] || { cat "$out/xvfb.log"; echo "demo.sh: Xvfb did not start" >&2; exit 1; }
    DISPLAY=:$(head -n1 "$out/display")
    export DISPLAY
    headless=1
else
    headless=
fi

# A new prefix is made under a wineserver of its own, which must be gone before the next starts.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Making the Wine prefix $WINEPREFIX (once)..."
    wineboot -i </dev/null >"$out/wine.log" 2>&1
    wineserver -w
fi
# Without a window manager (the headless display) Wine waits 2 s in vain on hiding a managed window;
# on the user's display the box is managed, so that it gets a frame and the focus.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d "$([ -n "$headless" ] && echo N || echo Y)" /f \
    </dev/null >>"$out/wine.log" 2>&1

WindowsPath() {
    local sPath=${1//\//\\}
    echo "Z:$sPath"
}

rm -f "$out/errordump.txt" "$out/errordump.dmp" "$out/crash-box.png"
cp "$build/tests/e2e/doubles/scmcrash_host_double.exe" "$out/gta_sa.exe"
(cd "$out" && exec wine "$out/gta_sa.exe" "$(WindowsPath "$build/scmcrash.asi")" demo \
    </dev/null >"$out/host-output.txt" 2>&1) &
host=$!

# The box's X window, once it is on the screen.
box=
for _ in $(seq 600); do
    box=$(xwininfo -root -tree | awk '/"Crash Information": \("gta_sa.exe"/ { print $1; exit }')
    [ -n "$box" ] && xwininfo -id "$box" 2>/dev/null | grep -q 'Map State: IsViewable' && break
    box=
    kill -0 "$host" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$box" ]; then
    cat "$out/host-output.txt"
    echo "demo.sh: the crash box did not show" >&2
    exit 1
fi

# The picture once Wine has drawn the box: two shots in a row alike, and more than a plain colour.
shot=$out/crash-box-shot.png
last=
now=
for _ in $(seq 50); do
    sleep 0.1
    import -window "$box" -strip "$shot" 2>/dev/null || continue
    now=$(identify -format '%# %k' "$shot")
    [ "$now" = "$last" ] && [ "${now#* }" -gt 2 ] && break
    last=$now
done
[ "$now" = "$last" ] || { echo "demo.sh: the crash box did not settle for its picture" >&2; exit 1; }
mv "$shot" "$out/crash-box.png"

if [ -n "$headless" ]; then
    wine "$build/tests/e2e/driver/scmcrash_e2e_driver.exe" press-ok </dev/null
else
    echo "The crash box is open on $DISPLAY: press its OK to go on."
fi
code=0
wait "$host" || code=$?
# wine passes on only the low byte of the exit code: 0xC0000005 comes out as 5.
if [ "$code" -ne 5 ] || [ ! -f "$out/errordump.txt" ]; then
    cat "$out/host-output.txt"
    echo "demo.sh: the host double ended with code $code$([ -f "$out/errordump.txt" ] || echo ", without errordump.txt")" >&2
    exit 1
fi

echo
echo "The host double ran these script commands through the patched site, then crashed:"
cat "$out/host-output.txt"
echo
echo "errordump.txt:"
echo
tr -d '\r' <"$out/errordump.txt"
echo
echo "Report:     $out/errordump.txt"
echo "Minidump:   $out/errordump.dmp"
echo "Screenshot: $out/crash-box.png"
