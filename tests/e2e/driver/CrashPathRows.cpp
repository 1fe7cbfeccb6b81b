// The rows of the crash path's cases (CrashPathCases.cpp of the doubles): the report must come out,
// and the process must end by itself with the exception's code, whatever the state of the process
// at the crash; and another module's top-level filter is heard after the report.
#include "Cases.h"
#include "ReportTexts.h"

namespace {

#define SHORT_STACK_REPORT UNKNOWN_CRASH_AT("0x00401234", "0x00EFF000") "Last Opcode: 0001 in thread 'deep' (0xA8B5F0)\r\n"
#define OTHER_FILTER_MARK "other filter: 0xC0000005 at 0x00401234"

const Case ROWS[] = {
    // The box cannot come up while another thread holds the heap's lock; the file can.
    { .szName = "survive.heap_lock",
      .szOutput = LOADED_THEN_COMMAND("0001"),
      .szReport = UNKNOWN_CRASH_HEAD "Last Opcode: 0001 in thread 'heaplock' (0xA8B5F0)\r\n",
      .bNoBox = true,
      .dump = Dump::NONE },

    { .szName = "survive.free_list",
      .szOutput = LOADED_THEN_COMMAND("0001")
                  "PASS the C runtime's free list is scribbled\n",
      .szReport = UNKNOWN_CRASH_HEAD "Last Opcode: 0001 in thread 'freelist' (0xA8B5F0)\r\n" },

    { .szName = "survive.stack_4k",
      .szOutput = LOADED_THEN_COMMAND("0001") "PASS 4 KiB of stack left below ESP\n",
      .szReport = SHORT_STACK_REPORT },

    { .szName = "survive.stack_8k",
      .szOutput = LOADED_THEN_COMMAND("0001") "PASS 8 KiB of stack left below ESP\n",
      .szReport = SHORT_STACK_REPORT },

    { .szName = "survive.stack_16k",
      .szOutput = LOADED_THEN_COMMAND("0001") "PASS 16 KiB of stack left below ESP\n",
      .szReport = SHORT_STACK_REPORT },

    { .szName = "survive.stack_32k",
      .szOutput = LOADED_THEN_COMMAND("0001") "PASS 32 KiB of stack left below ESP\n",
      .szReport = SHORT_STACK_REPORT },

    // Another thread is blocked inside a DLL's entry: the box's first window would wait for the
    // loader lock for good.
    { .szName = "survive.loader_lock",
      .szOutput = LOADED_THEN_COMMAND("0001"),
      .szReport = UNKNOWN_CRASH_HEAD "Last Opcode: 0001 in thread 'loader' (0xA8B5F0)\r\n",
      .bNoBox = true,
      .dump = Dump::NONE },

    { .szName = "survive.hung_window_elsewhere",
      .owner = Owner::NONE,
      .szOutput = "PASS another process has a hung window with an empty title\n"
                  LOADED_THEN_COMMAND("0001"),
      .szReport = UNKNOWN_CRASH_HEAD "Last Opcode: 0001 in thread 'hung' (0xA8B5F0)\r\n" },

    // errordump.txt is held open by another program that shares nothing.
    { .szName = "survive.file_held_open",
      .before = Before::HELD_OPEN,
      .szOutput = DELIVERY_OUTPUT,
      .szReport = DELIVERY_REPORT,
      .saved = Saved::TEMP_FOLDER },

    { .szName = "survive.no_file_anywhere",
      .before = Before::HELD_OPEN,
      .szOutput = DELIVERY_OUTPUT,
      .szReport = DELIVERY_REPORT,
      .saved = Saved::NOWHERE,
      .bNoTempFolder = true,
      .dump = Dump::WITHOUT_REPORT },

    // The dump of 300 more modules takes the platform's writer far longer than the bound after OK:
    // the process ends in time, and the unfinished dump is gone.
    { .szName = "survive.many_modules",
      .szOutput = "PASS 300 more modules loaded\n"
                  LOADED_THEN_COMMAND("0001"),
      .szReport = UNKNOWN_CRASH_HEAD "Last Opcode: 0001 in thread 'modules' (0xA8B5F0)\r\n",
      .dump = Dump::NONE },

    // Either crash may win; the other one's thread waits.
    { .szName = "survive.two_at_once",
      .szOutput = LOADED_THEN_COMMAND("0001"),
      .szReport = UNKNOWN_CRASH_HEAD "Last Opcode: 0001 in thread 'twice' (0xA8B5F0)\r\n",
      .szOtherReport = UNKNOWN_ERROR_AT("0x00401234")
                       "EAX: 0x11111111\tEBX: 0x22222222\r\n"
                       "ECX: 0x33333333\tEDX: 0x44444444\r\n"
                       "ESI: 0x55555555\tEDI: 0x66666666\r\n"
                       "EBP: 0x00D7FF00\tESP: 0x00D7FEF0\r\n"
                       "\r\n"
                       "Last Opcode: 0001 in thread 'twice' (0xA8B5F0)\r\n" },

    // What MSVC's throw raises; no handler catches it.
    { .szName = "survive.msvc_throw",
      .szOutput = LOADED_THEN_COMMAND("0001"),
      .szReport = REPORT_OPENING
                  "Error: Unknown\r\n"
                  "\r\n"
                  "Assembly Info:\r\n"
                  "\r\n"
                  "Exception At Address: {EIP}\r\n"
                  "Exception Code: 0xe06d7363 (UNKNOWN)\r\n"
                  "\r\n"
                  "Registers:\r\n"
                  "{REGISTERS}"
                  "\r\n"
                  "Last Opcode: 0001 in thread 'throw' (0xA8B5F0)\r\n",
      .dwExitCode = 0xE06D7363 },

    // The plugin's threads never start: the faulting thread writes the file and, with the loader
    // lock held by another thread, ends the process instead of a box that would hang.
    { .szName = "survive.threads_not_started",
      .szOutput = LOADED_THEN_COMMAND("0001"),
      .szReport = UNKNOWN_CRASH_HEAD "Last Opcode: 0001 in thread 'nostart' (0xA8B5F0)\r\n",
      .bNoBox = true,
      .dump = Dump::NONE },

    // Another module set its filter after the plugin: the plugin's report first, then that filter's.
    { .szName = "filter.other_after",
      .szOutput = "PASS plugin loaded\n"
                  "PASS top-level filter replaced by one in the plugin's image\n"
                  COMMAND("0001", "0x00A8B5F0", "0000", "0001"),
      .szReport = UNKNOWN_CRASH_HEAD "Last Opcode: 0001 in thread 'other' (0xA8B5F0)\r\n",
      .szOtherFilterMark = OTHER_FILTER_MARK },

    // Another module locked the filter before the plugin loaded: only that module's filter runs,
    // and the process still ends with the exception's code.
    { .szName = "filter.locked_before",
      .szOutput = "PASS another module locked the top-level filter\n"
                  LOADED_THEN_COMMAND("0001"),
      .szOtherFilterMark = OTHER_FILTER_MARK },
};

} // namespace

std::span<const Case> CrashPathRows()
{
    return ROWS;
}
