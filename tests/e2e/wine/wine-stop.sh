#!/usr/bin/env bash
# Stops what wine-start.sh started: the prefix's wineserver with its processes, then the display.
set -euo pipefail
state=$1
source "$(dirname "$0")/wine-env.sh" "$state"
wineserver -k || true
if [ -f "$state/xvfb.pid" ]; then
  kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true
  rm -f "$state/xvfb.pid" "$state/display"
fi
