#!/usr/bin/env bash
# Installs what scmcrash needs to build and test on Debian bookworm; does nothing when all is there.
set -euo pipefail

packages=(
  cmake g++ make googletest libgtest-dev
  g++-mingw-w64-i686 binutils-mingw-w64-i686
  wine wine32:i386 fonts-wine xvfb x11-utils imagemagick
  clang libclang-rt-14-dev lld
)

# Breakpad's processor tools, which the end-to-end tests run on every dump: Linux x86-64 binaries
# of the npm package, in a folder of the build. Its install script wants yarn, and is not needed.
dump_tools_package=minidump@0.26.0
dump_tools_dir="$(dirname "$0")/../build/tools"
dump_tools_bin="$dump_tools_dir/node_modules/minidump/bin/linux-x64"

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# npm comes with Node.js; a machine without either takes Debian's.
command -v npm >/dev/null || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: missing ${missing[*]}; run this script as root to install them" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  echo "install-deps: installing ${missing[*]}"
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [ ! -x "$dump_tools_bin/minidump_stackwalk" ] || [ ! -x "$dump_tools_bin/minidump_dump" ]; then
  echo "install-deps: installing $dump_tools_package into build/tools"
  mkdir -p "$dump_tools_dir"
  npm install --prefix "$dump_tools_dir" --ignore-scripts --no-audit --no-fund --no-save --yes \
    "$dump_tools_package" </dev/null
fi
