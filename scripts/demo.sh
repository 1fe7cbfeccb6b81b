#!/usr/bin/env bash
# Installs what is missing, builds, and prints the report of a typical crash.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset native >/dev/null
cmake --build --preset native --target scmcrash_demo >/dev/null
build/native/demo/scmcrash_demo
