#!/usr/bin/env bash
# Checks the layer rule on the include lines of the plugin's sources below ROOT: includes point down
# only, plugin/ -> win/ -> core/ -> host/, with watch/ (the watcher's process, not crash-time code)
# beside win/ on core/ and host/ alone, and core/ and host/ take no platform header; and that core/'s
# modules of facts include no text part.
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
  [watch]="watch core host"
  [plugin]="plugin win watch core host"
)
declare -A platform=([host]=no [core]=no [win]=yes [watch]=yes [plugin]=yes)

violations=0
found=0
for layer in host core win watch plugin; do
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

# core/'s modules that take or judge facts, each with its .h and .cpp; a new one joins the list. They
# include no text part: the text format, the section's lines, a header that declares a Compose
# function, or one that includes a text part.
fact_modules="ActiveList CodeForms CommandHistory FreezeFacts FreezeJudge HookOwners ModuleKinds Modules Registers ScriptLoop
              ScriptSnapshot SiteForm
              Snapshot ThreadKind VersionResource WatchRecord"
declare -A text=([TextFormat.h]=1 [SectionText.h]=1)
headers=()
[ -d "$root/core" ] && mapfile -t headers < <(find "$root/core" -maxdepth 1 -name "*.h" | sort)
for header in "${headers[@]}"; do
  grep -Eq '^[^/]*\<Compose[A-Za-z]*\(' "$header" && text[${header##*/}]=1
done
# Each round marks the headers that include a marked one; no more rounds than headers.
for _ in "${headers[@]}"; do
  added=0
  for header in "${headers[@]}"; do
    [ -z "${text[${header##*/}]:-}" ] || continue
    while IFS= read -r target; do
      if [ -n "${text[$target]:-}" ]; then
        text[${header##*/}]=1
        added=1
      fi
    done < <(sed -nE 's|^[[:space:]]*#[[:space:]]*include[[:space:]]*"core/([^"]+)".*|\1|p' "$header")
  done
  [ "$added" = 1 ] || break
done
for module in $fact_modules; do
  for file in "$root/core/$module.h" "$root/core/$module.cpp"; do
    [ -f "$file" ] || continue
    lineno=0
    while IFS= read -r line; do
      lineno=$((lineno + 1))
      [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"core/([^\"]+)\" ]] || continue
      if [ -n "${text[${BASH_REMATCH[1]}]:-}" ]; then
        echo "${file#"$root"/}:$lineno: \"core/${BASH_REMATCH[1]}\" (a module of facts includes no text part)"
        violations=$((violations + 1))
      fi
    done <"$file"
  done
done

# The crash path's machinery (threads, hand-over, phases, deadlines) knows nothing of the report it
# runs: of ours it includes only these.
machinery_includes=" win/CrashPath.h win/LoaderLock.h win/NtLayout.h "
for file in "$root/win/CrashPath.h" "$root/win/CrashPath.cpp"; do
  [ -f "$file" ] || continue
  lineno=0
  while IFS= read -r line; do
    lineno=$((lineno + 1))
    [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]] || continue
    if [[ $machinery_includes != *" ${BASH_REMATCH[1]} "* ]]; then
      echo "${file#"$root"/}:$lineno: \"${BASH_REMATCH[1]}\" (the crash path's machinery includes no part of the report)"
      violations=$((violations + 1))
    fi
  done <"$file"
done

if [ "$found" = 0 ]; then
  echo "no sources found below $root/{host,core,win,watch,plugin}"
  exit 1
fi
if [ "$violations" -gt 0 ]; then
  echo "$violations include(s) against the rules"
  exit 1
fi
echo "the layer rule, the facts' rule and the machinery's rule hold below $root"
