#!/usr/bin/env bash
# Runs a Windows program of the tests under the run's Wine: wine-run.sh STATE PROGRAM ARGS...
set -euo pipefail
state=$1
shift
source "$(dirname "$0")/wine-env.sh" "$state"
[ -n "${DISPLAY:-}" ] || { echo "no display: wine-start.sh has not run"; exit 1; }
exec wine "$@"
