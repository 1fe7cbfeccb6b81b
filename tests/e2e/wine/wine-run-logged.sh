#!/usr/bin/env bash
# Runs a Windows program of the tests under the run's Wine with its output to a file, then prints
# it: wine-run-logged.sh STATE LOG PROGRAM ARGS... The processes that the program's cases start
# (games and their watchers) belong to the run's Wine and inherit its output; one that outlived its
# case would hold the test runner's pipe open after the program ended. The program's own checks say
# whether any is left; the prefix's end (wine-stop.sh) ends what is.
set -uo pipefail
state=$1
log=$2
shift 2
bash "$(dirname "$0")/wine-run.sh" "$state" "$@" >"$log" 2>&1 </dev/null
status=$?
cat "$log"
exit $status
