#!/usr/bin/env bash
# Reads every dump that the end-to-end cases left with Breakpad's processor tools, which nobody
# here wrote, and compares what they find with the case's errordump.txt, whose report the driver
# has compared with the case's literal text:
#   minidump_dump reads the whole dump and exits 0;
#   minidump_stackwalk names the crash reason of the report's exception code, the crash address
#   (for an access violation the address that was accessed, as the section's "Access:" line gives
#   it, else the report's address),
#   a crashed thread whose first frame has the report's EIP and ESP, and every module of the
#   section at its base and size, with its file name (but for a name that the section cut: the
#   dump writer keeps at most MAX_PATH characters of a module's path, under Wine its start).
#
#   check-dumps-with-tools.sh TOOLS_DIR CASES_DIR
set -uo pipefail
tools=$1
cases=$2
for tool in minidump_dump minidump_stackwalk; do
  [ -x "$tools/$tool" ] || { echo "FAIL no $tools/$tool: scripts/install-deps.sh installs it"; exit 1; }
done

# The report's value after "LABEL: 0x" (always eight hex digits there), in lower case.
report_value() {
  sed -n "s/^$2: 0x\([0-9A-Fa-f]*\).*/\1/p" "$1" | head -n1 | tr 'A-F' 'a-f'
}

# The section's module lines: base, size and name (after the kind), tab-separated.
section_modules() {
  tr -d '\r' <"$1" | awk '
    /^Modules \(/ { inList = 1; next }
    inList && /^  Base  / { next }
    inList && !/^  0x/ { inList = 0 }
    inList { base = $1; size = $2; sub(/^  0x[0-9A-F]+  0x[0-9A-F]+  [a-z]+ +/, ""); print base "\t" size "\t" $0 }'
}

expected_reason() {
  case $1 in
    c0000005) echo 'EXCEPTION_ACCESS_VIOLATION_(READ|WRITE|EXEC)' ;;
    c000001d) echo 'EXCEPTION_ILLEGAL_INSTRUCTION' ;;
    c0000094) echo 'EXCEPTION_INT_DIVIDE_BY_ZERO' ;;
    c0000095) echo 'EXCEPTION_INT_OVERFLOW' ;;
    c0000374) echo 'EXCEPTION_HEAP_CORRUPTION' ;;
    c0000409) echo 'EXCEPTION_STACK_BUFFER_OVERRUN' ;;
    80000003) echo 'EXCEPTION_BREAKPOINT' ;;
    e06d7363) echo 'Unhandled C\+\+ Exception' ;;
    # A freeze's own code, which no fault raises: Breakpad has no name for it and writes it in hex.
    e046525a) echo '0xe046525a / 0x00000000' ;;
    *) echo "no-name-for-$1" ;;
  esac
}

# The failures of one case, one a line.
check_case() {
  local dir=$1 dump=$1/errordump.dmp text=$1/errordump.txt
  # Where the game's folder could not take the report, it is in the temp folder that the driver
  # gave the case.
  [ -s "$dir/temp/errordump.txt" ] && text=$dir/temp/errordump.txt
  "$tools/minidump_dump" "$dump" >/dev/null 2>&1 || echo "minidump_dump exits $? on errordump.dmp"
  local machine plain
  machine=$("$tools/minidump_stackwalk" -m "$dump" 2>/dev/null) || echo "minidump_stackwalk -m exits $?"
  plain=$("$tools/minidump_stackwalk" "$dump" 2>/dev/null) || echo "minidump_stackwalk exits $?"
  [ -s "$text" ] || return 0   # no report to compare with: a directory of that name, or a file held open empty

  local code eip esp reason address thread
  code=$(report_value "$text" "Exception Code")
  eip=$(report_value "$text" "Exception At Address")
  esp=$(sed -n 's/.*ESP: 0x\([0-9A-F]*\).*/\1/p' "$text" | head -n1 | tr 'A-F' 'a-f')
  IFS='|' read -r _ reason address thread <<<"$(grep '^Crash|' <<<"$machine")"
  grep -Eqx "$(expected_reason "$code")" <<<"$reason" || echo "crash reason $reason for code 0x$code"
  local expected_address=$eip accessed
  accessed=$(sed -n 's/^  Access: *[a-z( )]* 0x\([0-9A-F]*\),.*/\1/p' "$text" | head -n1 | tr 'A-F' 'a-f')
  [ "$code" = c0000005 ] && [ -n "$accessed" ] && expected_address=$accessed
  [ "$(printf '%08x' "$address")" = "$expected_address" ] ||
    echo "crash address $address, expected 0x$expected_address"
  # The crashed thread's first frame, in the readable output: "Thread N (crashed)", its frame line, registers.
  local frame
  frame=$(grep -A2 "^Thread $thread (crashed)" <<<"$plain" | tail -n1)
  grep -q "eip = 0x$eip   esp = 0x$esp" <<<"$frame" ||
    echo "crashed thread $thread's first frame is not at EIP 0x$eip, ESP 0x$esp: \"$frame\""

  local base size name end tool_module tool_name
  while IFS=$'\t' read -r base size name; do
    end=$(printf '0x%08x' $((base + size - 1)))
    # "Module|" and the name: the name is empty where the writer's cut of the path ended in a
    # backslash.
    tool_module=$(awk -F'|' -v base="$(printf '0x%08x' "$base")" -v end="$end" \
                    '$1 == "Module" && $6 == base && $7 == end { print "Module|" $2 }' <<<"$machine")
    tool_name=${tool_module#Module|}
    if [ -z "$tool_module" ]; then
      echo "module $name of the section, at $base size $size, is not in minidump_stackwalk's list"
    elif [[ $name != *"[...]"* ]] && [ "$tool_name" != "${name##*\\}" ]; then
      echo "module at $base is $tool_name for minidump_stackwalk, ${name##*\\} in the section"
    fi
  done < <(section_modules "$text")
}

passed=0
failed=0
for dump in "$cases"/*/errordump.dmp; do
  [ -f "$dump" ] || continue
  dir=$(dirname "$dump")
  failures=$(check_case "$dir")
  if [ -z "$failures" ]; then
    echo "PASS $(basename "$dir")"
    passed=$((passed + 1))
  else
    echo "FAIL $(basename "$dir")"
    sed 's/^/  /' <<<"$failures"
    failed=$((failed + 1))
  fi
done
[ $((passed + failed)) -gt 0 ] || { echo "FAIL no dump in $cases: the end-to-end groups run first"; exit 1; }
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
