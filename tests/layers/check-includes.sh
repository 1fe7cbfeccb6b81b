#!/usr/bin/env bash
# Checks the layer rule on the include lines of the plugin's sources below ROOT: includes point down
# only, plugin/ -> win/ -> core/ -> host/, and core/ and host/ take no platform header.
#   check-includes.sh ROOT
# Prints each violation as FILE:LINE: INCLUDE (the rule it breaks) and exits 1 when there is one.
set -uo pipefail
root=$1

# What each layer may include of ours; a header in angle brackets that ends in .h is a platform
# header, which only win/ and plugin/ may use (the C++ library's headers have no suffix).
declare -A allowed=(
  [host]=""
  [core]="core host"
  [win]="win core host"
  [plugin]="plugin win core host"
)
declare -A platform=([host]=no [core]=no [win]=yes [plugin]=yes)

violations=0
found=0
for layer in host core win plugin; do
  [ -d "$root/$layer" ] || continue
  while IFS= read -r -d '' file; do
    found=1
    lineno=0
    while IFS= read -r line; do
      lineno=$((lineno + 1))
      [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*([\"\<])([^\"\>]+)[\"\>] ]] || continue
      kind=${BASH_REMATCH[1]}
      target=${BASH_REMATCH[2]}
      rel=${file#"$root"/}
      if [ "$kind" = '"' ]; then
        folder=${target%%/*}
        if [ "$folder" = "$target" ] || [[ " ${allowed[$layer]} " != *" $folder "* ]]; then
          echo "$rel:$lineno: \"$target\" ($layer/ may include only: ${allowed[$layer]:-nothing of ours})"
          violations=$((violations + 1))
        fi
      elif [[ $target == *.h ]] && [ "${platform[$layer]}" = no ]; then
        echo "$rel:$lineno: <$target> ($layer/ takes no platform header)"
        violations=$((violations + 1))
      fi
    done <"$file"
  done < <(find "$root/$layer" -type f \( -name "*.h" -o -name "*.cpp" -o -name "*.rc" -o -name "*.in" \) -print0 | sort -z)
done

if [ "$found" = 0 ]; then
  echo "no sources found below $root/{host,core,win,plugin}"
  exit 1
fi
if [ "$violations" -gt 0 ]; then
  echo "$violations include(s) against the layer rule"
  exit 1
fi
echo "layer rule holds below $root"
