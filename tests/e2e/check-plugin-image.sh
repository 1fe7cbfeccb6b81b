#!/usr/bin/env bash
# The plugin exports its watcher's entry alone, imports from system DLLs only, says what it is in a version resource
# and stays small; it has no global that needs constructing, since its entry is DllMain itself and
# no start-up code would run a constructor, nor does it link the compiler's 64-bit division:
# check-plugin-image.sh OBJDUMP PLUGIN MAP
set -euo pipefail
# 384 KiB: the plugin is 382 KiB, of which the table of the game's functions (10,609 starts in 3
# bytes each, their names front-coded) takes 237 KiB, the table of its globals (2,430 addresses and
# sizes in 3 bytes each, their names front-coded) 58.5 KiB and the watcher 8.5 KiB. The bound says
# when a change grows it by whole kilobytes; bench/README.md has the sizes.
MAX_SIZE=393216
headers=$("$1" -p "$2")
status=0

# One export, by name: the watcher's entry that rundll32.exe calls (ScmcrashWatch, with its W).
exports=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$headers" | tail -n +2 | grep -oE '\] [A-Za-z_@0-9]+$' | cut -c3- | tr '\n' ' ')
if [ "$exports" = "ScmcrashWatchW " ]; then
  echo "PASS exports ScmcrashWatchW alone"
else
  echo "FAIL exports ${exports:-nothing}, not ScmcrashWatchW alone"
  status=1
fi

dlls=$(grep -o 'DLL Name: .*' <<<"$headers" | cut -d' ' -f3 | tr '[:upper:]' '[:lower:]')
grep -qx kernel32.dll <<<"$dlls" || { echo "FAIL no import from kernel32.dll found"; status=1; }
for dll in $dlls; do
  case "$dll" in
    kernel32.dll | user32.dll | ntdll.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-crt-*.dll) echo "PASS imports $dll" ;;
    *) echo "FAIL imports $dll, which is not a system DLL"; status=1 ;;
  esac
done
size=$(stat -c %s "$2")
if [ "$size" -le $MAX_SIZE ]; then
  echo "PASS $size bytes, at most $MAX_SIZE"
else
  echo "FAIL $size bytes, more than $MAX_SIZE"
  status=1
fi

# The linker's list of constructors holds only its own two words, -1 and the terminating 0, when no
# object brought a .ctors section: the distance from its start to the destructors' list says.
list_at() { sed -n "s/^ *\(0x[0-9a-f]*\) *$1 = \.\$/\1/p" "$map" | head -1; }
map=$3
ctors=$(list_at __CTOR_LIST__)
dtors=$(list_at __DTOR_LIST__)
list_words=$(( ${dtors:-0} - ${ctors:-0} ))
list_words=$(( list_words / 4 ))
if [ "$list_words" = 2 ]; then
  echo "PASS no constructors"
else
  echo "FAIL the list of constructors holds $list_words words, not only its two ends: a global has a dynamic initializer"
  status=1
fi

# 64-bit division goes through core/WideDivision: the compiler's routines for it, and their unwind
# tables, stay out of the image. The map names such a routine wherever an object pulled it in.
wide_division=$({ grep -oE '\b_{2,3}(u?(div|mod)di3|u?divmoddi4)\b' "$map" || true; } | sed 's/^_*/__/' | sort -u | tr '\n' ' ')
if [ -z "$wide_division" ]; then
  echo "PASS no 64-bit division routines of the compiler"
else
  echo "FAIL the map names the compiler's 64-bit division routines ${wide_division% }: divide through DivideWide"
  status=1
fi

# The version resource's strings are UTF-16: the key ProductName, padding, then the value.
utf16() { sed 's/./&\\x00/g' <<<"$1"; }
if LC_ALL=C grep -qaP "$(utf16 ProductName)(\\x00\\x00)+$(utf16 scmcrash)\\x00\\x00" "$2"; then
  echo "PASS version resource names the product scmcrash"
else
  echo "FAIL no version resource with the product name scmcrash"
  status=1
fi
exit $status
