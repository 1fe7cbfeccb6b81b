#!/usr/bin/env bash
# The plugin exports nothing and imports from system DLLs only: check-plugin-image.sh OBJDUMP PLUGIN
set -euo pipefail
headers=$("$1" -p "$2")
status=0

# MinGW may leave an export directory; it must list no function and no name.
while read -r count; do
  if [ "$count" != 00000000 ]; then
    echo "FAIL export directory lists 0x$count entries"
    status=1
  fi
done < <(grep -A2 '^Number in:' <<<"$headers" | grep 'Table' | awk '{print $NF}')
[ $status -eq 0 ] && echo "PASS no exports"

dlls=$(grep -o 'DLL Name: .*' <<<"$headers" | cut -d' ' -f3 | tr '[:upper:]' '[:lower:]')
grep -qx kernel32.dll <<<"$dlls" || { echo "FAIL no import from kernel32.dll found"; status=1; }
for dll in $dlls; do
  case "$dll" in
    kernel32.dll | user32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-crt-*.dll) echo "PASS imports $dll" ;;
    *) echo "FAIL imports $dll, which is not a system DLL"; status=1 ;;
  esac
done
exit $status
