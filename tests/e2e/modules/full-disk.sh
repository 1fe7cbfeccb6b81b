#!/usr/bin/env bash
# Runs the full-disk test on a small disk of its own: full-disk.sh STATE PROGRAM. A tmpfs of 1 MiB,
# mounted for the run and removed after; where it cannot be mounted (not root, no mount), the test
# is skipped with a word, exit code 77.
set -uo pipefail
state=$1
program=$2
disk=$(mktemp -d /tmp/scmcrash-full-disk.XXXXXX)
if ! mount -t tmpfs -o size=1m scmcrash-full-disk "$disk" 2>/dev/null; then
  rmdir "$disk"
  echo "SKIP FullDisk: a small disk could not be mounted here (the test needs root and tmpfs)"
  exit 77
fi
bash "$(dirname "$0")/../wine/wine-run.sh" "$state" "$program" "Z:${disk//\//\\}"
rc=$?
umount "$disk" && rmdir "$disk"
exit $rc
