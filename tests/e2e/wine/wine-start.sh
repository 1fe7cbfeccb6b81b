#!/usr/bin/env bash
# Starts what the end-to-end tests share: a headless X display on a number that no other server
# uses, the private Wine prefix (made on first use, kept for later runs) and a wineserver that
# stays up until wine-stop.sh.
set -euo pipefail
state=$1
mkdir -p "$state"
source "$(dirname "$0")/wine-env.sh" "$state"

# A run that was cut short may have left its display and server running.
if [ -f "$state/xvfb.pid" ] && grep -q Xvfb "/proc/$(cat "$state/xvfb.pid")/cmdline" 2>/dev/null; then
  kill "$(cat "$state/xvfb.pid")"
fi
rm -f "$state/display" "$state/xvfb.pid"
[ -d "$WINEPREFIX" ] && { wineserver -k 2>/dev/null || true; }

# Xvfb picks a free display number itself and writes it to descriptor 3 once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$state/display" >"$state/xvfb.log" 2>&1 &
echo $! >"$state/xvfb.pid"
for _ in $(seq 100); do
  [ -s "$state/display" ] && break
  sleep 0.1
done
[ -s "$state/display" ] || { echo "Xvfb did not start:"; cat "$state/xvfb.log"; exit 1; }
source "$(dirname "$0")/wine-env.sh" "$state"
echo "display $DISPLAY, prefix $WINEPREFIX"

# Wine's background processes must not hold the test runner's output open. The prefix is made
# under a server of its own, which must be gone before the one for the run starts: two at once
# start the services twice, and then the second desktop's explorer waits for RPC in vain.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i </dev/null >>"$state/wine.log" 2>&1
  wineserver -w
fi
wineserver -p </dev/null >>"$state/wine.log" 2>&1
wineboot </dev/null >>"$state/wine.log" 2>&1

# With no window manager on the display, Wine waits 2 s in vain for each hidden managed window
# (every closed crash box) to be confirmed; windows it does not hand to a manager skip that.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >>"$state/wine.log" 2>&1
