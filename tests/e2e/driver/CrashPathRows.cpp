// The rows of the crash path's cases (CrashPathCases.cpp of the doubles): the report must come out,
// and the process must end by itself with the exception's code, whatever the state of the process
// at the crash; and another module's top-level filter is heard after the report.
#include "Cases.h"
#include "ReportTexts.h"

namespace {

#define SHORT_STACK_REPORT UNKNOWN_CRASH_AT("0x00401234", "0x00EFF000") "Last Opcode: 0001 in thread 'deep' (0xA8B5F0)\r\n"
// A raise's report: its registers are the ones that the double saw raised.
#define RAISED_REPORT_HEAD(codeLine) UNKNOWN_ERROR_WITH("{EIP}", codeLine) "{REGISTERS}" "\r\n"
#define OTHER_FILTER_MARK "other filter: 0xC0000005 at 0x00401234"
#define SIXTY "folder-of-sixty-characters-0123456789-0123456789-0123456789-"

const Case ROWS[] = {
    // The box cannot come up while another thread holds the heap's lock; the file can.
    { .szName = "survive.heap_lock",
      .szOutput = LOADED_THEN_COMMAND("0001"),
      .szReport = UNKNOWN_CRASH_HEAD "Last Opcode: 0001 in thread 'heaplock' (0xA8B5F0)\r\n",
      .bNoBox = true,
      .dump = Dump::NONE,
      .dwEndMs = END_AFTER_DEADLINE_MS },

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
      .dump = Dump::NONE,
      .dwEndMs = END_AFTER_DEADLINE_MS },

    // The holder of the loader lock lets it go a moment after the crash: the box comes then.
    { .szName = "survive.loader_lock_released",
      .szOutput = LOADED_THEN_COMMAND("0001"),
      .szReport = UNKNOWN_CRASH_HEAD "Last Opcode: 0001 in thread 'release' (0xA8B5F0)\r\n" },

    // The game's own empty-titled window does not answer: the box takes no owner.
    { .szName = "survive.hung_window_own",
      .owner = Owner::NONE,
      .szOutput = LOADED_THEN_COMMAND("0001") "PASS a thread of this process has a hung window with an empty title\n",
      .szReport = UNKNOWN_CRASH_HEAD "Last Opcode: 0001 in thread 'ownhung' (0xA8B5F0)\r\n" },

    // The crash comes inside the game's window procedure: that window still owns the box.
    { .szName = "survive.crash_in_window_proc",
      .owner = Owner::HOST_WINDOW,
      .szOutput = LOADED_THEN_COMMAND("0001") "PASS window with an empty title opened\n",
      .szReport = UNKNOWN_CRASH_HEAD "Last Opcode: 0001 in thread 'winproc' (0xA8B5F0)\r\n" },

    // OK at once, while the dump is still being written: the process waits for it, then ends.
    { .szName = "survive.ok_at_once",
      .szOutput = DELIVERY_OUTPUT,
      .szReport = DELIVERY_REPORT,
      .bOkAtOnce = true },

    // OK only after longer than the crash path's deadline: the process lives until OK, then ends.
    { .szName = "survive.ok_after_deadline",
      .szOutput = DELIVERY_OUTPUT,
      .szReport = DELIVERY_REPORT,
      .dwOkAfterMs = END_AFTER_DEADLINE_MS },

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
      .dump = Dump::NONE,
      .dwEndMs = 5000 + END_AFTER_OK_MS },   // the dump's 5 s after OK, then the end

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
      .szReport = RAISED_REPORT_HEAD("0xe06d7363 (UNKNOWN)")
                  "Last Opcode: 0001 in thread 'throw' (0xA8B5F0)\r\n",
      .dwExitCode = 0xE06D7363 },

    // The plugin's threads never start: the faulting thread writes the file and, with the loader
    // lock held by another thread, ends the process instead of a box that would hang, after the
    // second that it waits for the report thread to start.
    { .szName = "survive.threads_not_started",
      .szOutput = LOADED_THEN_COMMAND("0001"),
      .szReport = UNKNOWN_CRASH_HEAD "Last Opcode: 0001 in thread 'nostart' (0xA8B5F0)\r\n",
      .bNoBox = true,
      .dump = Dump::NONE,
      .dwEndMs = 1000 + END_AFTER_OK_MS },

    // The heap manager's report of a broken heap, inside a frame that would swallow it.
    { .szName = "survive.heap_corruption",
      .szOutput = LOADED_THEN_COMMAND("0001"),
      .szReport = RAISED_REPORT_HEAD("0xc0000374 (UNKNOWN)")
                  "Last Opcode: 0001 in thread 'heapbad' (0xA8B5F0)\r\n",
      .dwExitCode = 0xC0000374 },

    // The C runtime's report of a broken stack cookie, inside a frame that would swallow it.
    { .szName = "survive.stack_cookie",
      .szOutput = LOADED_THEN_COMMAND("0001"),
      .szReport = RAISED_REPORT_HEAD("0xc0000409 (UNKNOWN)")
                  "Last Opcode: 0001 in thread 'cookie' (0xA8B5F0)\r\n",
      .dwExitCode = 0xC0000409 },

    // The game made another folder its current one after the plugin loaded: both files go there.
    { .szName = "survive.folder_moved",
      .szOutput = LOADED_THEN_COMMAND("0001") "PASS the game made another folder its current one\n",
      .szReport = UNKNOWN_CRASH_HEAD "Last Opcode: 0001 in thread 'moved' (0xA8B5F0)\r\n",
      .szMovedTo = "moved" },

    { .szName = "survive.folder_long",
      .szOutput = LOADED_THEN_COMMAND("0001")
                  "PASS the game made another folder its current one\n"
                  "PASS the current folder is longer than MAX_PATH\n",
      .szReport = UNKNOWN_CRASH_HEAD "Last Opcode: 0001 in thread 'long' (0xA8B5F0)\r\n",
      .szMovedTo = SIXTY "\\" SIXTY "\\" SIXTY "\\" SIXTY "\\" SIXTY },

    // The loader's list loops: the section lists each module once and says so; the double mends
    // the list once the report is in the file.
    { .szName = "survive.loader_loop",
      .szOutput = LOADED_THEN_COMMAND("0001"),
      .szReport = UNKNOWN_CRASH_HEAD "Last Opcode: 0001 in thread 'loop' (0xA8B5F0)\r\n" },

    // Another tool suspended every other thread, twice: the plugin's threads run again.
    { .szName = "survive.others_suspended",
      .szOutput = LOADED_THEN_COMMAND("0001") "PASS every other thread suspended twice\n",
      .szReport = UNKNOWN_CRASH_HEAD "Last Opcode: 0001 in thread 'suspend' (0xA8B5F0)\r\n" },

    // The same, and the faulting thread has too little stack for the box: the report thread shows it.
    { .szName = "survive.suspended_short_stack",
      .szOutput = LOADED_THEN_COMMAND("0001")
                  "PASS every other thread suspended twice\n"
                  "PASS 16 KiB of stack left below ESP\n",
      .szReport = SHORT_STACK_REPORT },

    // Every other thread was ended: the faulting thread reports itself and writes the dump after OK.
    { .szName = "survive.others_ended",
      .szOutput = LOADED_THEN_COMMAND("0001") "PASS every other thread ended\n",
      .szReport = UNKNOWN_CRASH_HEAD "Last Opcode: 0001 in thread 'ended' (0xA8B5F0)\r\n",
      .dump = Dump::AFTER_OK },

    // A DLL's detach raises the crash through the top-level filter while ExitProcess runs: every
    // other thread has ended. The platform shows no more windows then, and the box returns at once.
    { .szName = "survive.exit_detach",
      .szOutput = LOADED_THEN_COMMAND("0001"),
      .szReport = UNKNOWN_CRASH_HEAD "Last Opcode: 0001 in thread 'detach' (0xA8B5F0)\r\n",
      .bNoBox = true,
      .dump = Dump::AFTER_OK },

    // The section's read of the exception record faults: the report is already in the file, and the
    // guard ends the process with the crash's code, without a box or a dump.
    { .szName = "survive.section_fault",
      .szOutput = LOADED_THEN_COMMAND("0001"),
      .szReport = UNKNOWN_ERROR_WITH("0x00401234", "0xc000001d (EXCEPTION_ILLEGAL_INSTRUCTION)")
                  UNKNOWN_CRASH_REGISTERS("0x00EFFEF0") "Last Opcode: 0001 in thread 'section' (0xA8B5F0)\r\n",
      .dwExitCode = 0xC000001D,
      .bNoBox = true,
      .dump = Dump::NONE,
      .dwEndMs = END_AFTER_REPORT_MS,
      .bNoSection = true },

    // The context claims extended registers that lie on a page gone unreadable: everything comes as
    // always, and the section names no MXCSR.
    { .szName = "survive.short_context",
      .szOutput = LOADED_THEN_COMMAND("0001"),
      .szReport = UNKNOWN_CRASH_HEAD "Last Opcode: 0001 in thread 'context' (0xA8B5F0)\r\n" },

    // Another module set its filter after the plugin: the plugin's report first, then that filter's.
    { .szName = "filter.other_after",
      .szOutput = "PASS plugin loaded\n"
                  "PASS top-level filter replaced by one in the plugin's image\n"
                  COMMAND("0001", "0x00A8B5F0", "0000", "0001"),
      .szReport = UNKNOWN_CRASH_HEAD "Last Opcode: 0001 in thread 'other' (0xA8B5F0)\r\n",
      .szOtherFilterMark = OTHER_FILTER_MARK },

    // The other module's filter calls the one it replaced, the plugin's, from within the plugin's
    // call of it.
    { .szName = "filter.other_calls_replaced",
      .szOutput = "PASS plugin loaded\n"
                  "PASS top-level filter replaced by one in the plugin's image\n"
                  COMMAND("0001", "0x00A8B5F0", "0000", "0001"),
      .szReport = UNKNOWN_CRASH_HEAD "Last Opcode: 0001 in thread 'chain' (0xA8B5F0)\r\n",
      .szOtherFilterMark = OTHER_FILTER_MARK },

    // The other module's filter raises and catches a heap corruption of its own after the report.
    { .szName = "filter.other_catches_corruption",
      .szOutput = "PASS plugin loaded\n"
                  "PASS top-level filter replaced by one in the plugin's image\n"
                  COMMAND("0001", "0x00A8B5F0", "0000", "0001"),
      .szReport = UNKNOWN_CRASH_HEAD "Last Opcode: 0001 in thread 'catch' (0xA8B5F0)\r\n",
      .szOtherFilterMark = OTHER_FILTER_MARK ", caught 0xC0000374" },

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
