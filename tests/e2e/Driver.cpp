// Runs the host doubles case by case and looks at what a user sees: the crash box (its caption,
// text and one button), the file errordump.txt and the process's exit code, each compared with the
// literal report that the case expects.
//
//   scmcrash_e2e_driver HOST_DOUBLE NO_HOST_DOUBLE PRIVATE_SITE_DOUBLE CRASH_DLL PLUGIN GROUP
//   scmcrash_e2e_driver press-ok
//
// Runs the cases whose names start with "GROUP.", each in its own folder below the current one
// and on its own desktop, so that cases of parallel drivers never see each other's windows. After
// each case it checks the extended section and the dump that the crash left (ExtendedChecks.h).
// press-ok presses OK on the crash box open on this desktop, for scripts/demo.sh once it has
// taken the box's picture on a display where nobody can press it.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "ExtendedChecks.h"

namespace {

// Counted in steps of POLL_MS rather than read from a clock, so the real wait is somewhat longer:
// 30000 / 20 gives 1500 rounds, each with its own enumeration of windows. CheckBox uses the same
// bound while it waits for the second thread's line.
constexpr DWORD START_TIMEOUT_MS = 30000;       // until the box shows or the process ends
constexpr DWORD EXIT_TIMEOUT_MS = 30000;        // from OK until the process ends
constexpr DWORD SECOND_CRASH_GRACE_MS = 1500;   // for a second box to show, if it would
constexpr DWORD POLL_MS = 20;
// Serves both to fetch the report's text from the box and to tell that control from the icon's,
// which is a Static as well but has another id.
constexpr int BOX_TEXT_ID = 0xFFFF;             // the static text of a message box
// The system's window class for dialogs, so other dialogs have it too. PressOk therefore compares
// the caption as well, and CheckBox reports a wrong caption as a failure of the case.
constexpr const char* BOX_CLASS = "#32770";
constexpr const char* BOX_CAPTION = "Crash Information";
constexpr DWORD ANY_PROCESS = 0;                // no window belongs to process 0, the idle one
constexpr const char* HOST_WINDOW_CLASS = "ScmcrashHostWindow";
// CheckBox looks for this text in the running program's output. The case mend.second_thread spells
// the same line out again in its expected output, so the two must be changed together.
constexpr const char* SECOND_CRASH_LINE = "second thread crashes while the box is open\n";

// ProgramPath turns the value into one of the three paths from the command line. A new value needs
// a branch there, or it falls through to the host double.
enum class Program { HOST, NO_HOST, PRIVATE_SITE };   // the doubles of HostDouble.cpp and NoHostDouble.cpp
// Prepare sets this state up, CheckFileWhileOpen demands that it is still untouched while the box
// is open, and CheckAfterExit judges what became of it.
enum class Before { NOTHING, OLD_LONGER_FILE, DIRECTORY };   // what the case folder holds at the start
// ANY leaves the owner unchecked. NONE demands that there is none, and HOST_WINDOW that the owner
// is the one visible window of class HOST_WINDOW_CLASS in the same process.
enum class Owner { ANY, NONE, HOST_WINDOW };                 // the owner the box must have

// One row of the table, filled by position, so the order of the fields matters. The rows are
// constant and CaseRun keeps a reference to its row.
struct Case {
    const char* szName;
    Program program;
    Before before;
    Owner owner;
    bool bSecondCrash;          // a second thread crashes while the box is open
    // Compared whole and in order, after carriage returns are removed. A line too many, such as an
    // unexpected FAIL, fails the case just as a missing one does.
    const char* szOutput;       // the host double's PASS and FAIL lines
    // The box must show exactly this text, while the file goes on after it. A null pointer does
    // not mean that nothing crashed: mend.fault_in_filter has no report and still expects the exit
    // code 0xC000001D.
    const char* szReport;       // box text and the start of errordump.txt; nullptr: no box, no file
    DWORD dwExitCode;
};

// The register part of the two crashes that most cases end in; each case adds its own last lines.
#define CAMERA_CRASH_HEAD                                                                                        \
    "GTA:SA Crashed, Debug Info Follows:\r\n"                                                                    \
    "\r\n"                                                                                                       \
    "GTA Info:\r\n"                                                                                              \
    "\r\n"                                                                                                       \
    "Error: Inexistant entity referenced by camera.\r\n"                                                         \
    "Recommendation: Check entity with camera attached exists (note: the SCM should create the player in the first run).\r\n" \
    "\r\n"                                                                                                       \
    "Assembly Info:\r\n"                                                                                         \
    "\r\n"                                                                                                       \
    "Exception At Address: 0x00571B73\r\n"                                                                       \
    "Exception Code: 0xc0000005 (EXCEPTION_ACCESS_VIOLATION)\r\n"                                                \
    "\r\n"                                                                                                       \
    "Registers:\r\n"                                                                                             \
    "EAX: 0x00000000\tEBX: 0x00B7CD98\r\n"                                                                       \
    "ECX: 0x00000001\tEDX: 0x00000000\r\n"                                                                       \
    "ESI: 0x00B6F980\tEDI: 0x00A8B5C0\r\n"                                                                       \
    "EBP: 0x00EFFDE4\tESP: 0x00EFFDB0\r\n"                                                                       \
    "\r\n"

// A string literal, so that it joins with the literals that follow it in a row. It ends after the
// empty line below the registers, which is why a row continues directly with its "Last Opcode"
// line.
#define UNKNOWN_CRASH_HEAD                                                                                       \
    "GTA:SA Crashed, Debug Info Follows:\r\n"                                                                    \
    "\r\n"                                                                                                       \
    "GTA Info:\r\n"                                                                                              \
    "\r\n"                                                                                                       \
    "Error: Unknown\r\n"                                                                                         \
    "\r\n"                                                                                                       \
    "Assembly Info:\r\n"                                                                                         \
    "\r\n"                                                                                                       \
    "Exception At Address: 0x00401234\r\n"                                                                       \
    "Exception Code: 0xc0000005 (EXCEPTION_ACCESS_VIOLATION)\r\n"                                                \
    "\r\n"                                                                                                       \
    "Registers:\r\n"                                                                                             \
    "EAX: 0x11111111\tEBX: 0x22222222\r\n"                                                                       \
    "ECX: 0x33333333\tEDX: 0x44444444\r\n"                                                                       \
    "ESI: 0x55555555\tEDI: 0x66666666\r\n"                                                                       \
    "EBP: 0x00EFFF00\tESP: 0x00EFFEF0\r\n"                                                                       \
    "\r\n"

// The arguments must be string literals, since they are joined with their neighbours at compile
// time. Each use ends in a line feed, so several can follow one another without a separator. The
// counter is given as four hex digits and wraps at 16 bits: hook.counter_wrap expects FFFF ->
// 0000.
#define COMMAND(opcode, thread, before, after) \
    "PASS command " opcode " in " thread ": EBX ESI EDI EBP ESP kept, back at +7, counter " before " -> " after "\n"

// Shared by the cases that look at the patched site itself. The two instructions fill the site
// exactly: mov eax with a 32-bit constant takes 5 bytes and call eax takes 2, together the 7 of
// SITE_BYTE_COUNT.
#define PATCH_CHECKS                                   \
    "PASS site holds mov eax, hook; call eax\n"        \
    "PASS hook address lies in the plugin's image\n"   \
    "PASS hook address is executable code\n"           \
    "PASS the game's code after the site is untouched\n"

// The delivery cases share one crash and one report, so they differ just in what lies at
// errordump.txt beforehand and in which window owns the box.
#define DELIVERY_REPORT UNKNOWN_CRASH_HEAD "Last Opcode: 0001 in thread 'deliver' (0xA8B5C0)\r\n"
// Expects a single command, 0001, which is also the last opcode that DELIVERY_REPORT names. The
// two macros belong together and must change together.
#define DELIVERY_OUTPUT "PASS plugin loaded\n" COMMAND("0001", "0x00A8B5C0", "0000", "0001")

// The start of an "Unknown" access violation at a given address, for the extended cases that crash
// with registers of their own; ExtendedChecks.cpp reads their files and dumps further.
#define UNKNOWN_ERROR_AT(address)                                                                               \
    "GTA:SA Crashed, Debug Info Follows:\r\n"                                                                    \
    "\r\n"                                                                                                       \
    "GTA Info:\r\n"                                                                                              \
    "\r\n"                                                                                                       \
    "Error: Unknown\r\n"                                                                                         \
    "\r\n"                                                                                                       \
    "Assembly Info:\r\n"                                                                                         \
    "\r\n"                                                                                                       \
    "Exception At Address: " address "\r\n"                                                                     \
    "Exception Code: 0xc0000005 (EXCEPTION_ACCESS_VIOLATION)\r\n"                                                \
    "\r\n"                                                                                                       \
    "Registers:\r\n"

// The crash of the processes that are not the game (NoHostDouble.cpp): no command ever ran.
#define NO_HOST_REPORT                                                                                           \
    "GTA:SA Crashed, Debug Info Follows:\r\n"                                                                    \
    "\r\n"                                                                                                       \
    "GTA Info:\r\n"                                                                                              \
    "\r\n"                                                                                                       \
    "Error: Inexistant opcode used in 0A8C-0AEF range. Tried to use NUVA without it installed?\r\n"              \
    "\r\n"                                                                                                       \
    "Assembly Info:\r\n"                                                                                         \
    "\r\n"                                                                                                       \
    "Exception At Address: 0x0000FFFF\r\n"                                                                       \
    "Exception Code: 0xc0000005 (EXCEPTION_ACCESS_VIOLATION)\r\n"                                                \
    "\r\n"                                                                                                       \
    "Registers:\r\n"                                                                                             \
    "EAX: 0x00000000\tEBX: 0x00000000\r\n"                                                                       \
    "ECX: 0x00A8B5C0\tEDX: 0x0000FFFF\r\n"                                                                       \
    "ESI: 0x00000000\tEDI: 0x00000000\r\n"                                                                       \
    "EBP: 0x0043FD10\tESP: 0x0043FD00\r\n"                                                                       \
    "\r\n"                                                                                                       \
    "Last Opcode: 0000 in thread '' (0x0)\r\n"

// An earlier report, longer than any of the new ones, that must be replaced whole.
const std::string OLD_REPORT = [] {
    // Built once at start-up. Each line has 73 characters and a CR LF, 75 bytes, so 400 of them
    // make 30000 bytes. Each begins with "An older report", the words that CheckAfterExit searches
    // for, so a surviving tail with one whole line in it is found.
    std::string s;
    for (int i = 0; i < 400; ++i)
        s += "An older report, longer than the new one, that must leave no byte behind.\r\n";
    return s;
}();

// The name does several jobs: the part before the dot selects the group, and the whole is the
// case's folder, a part of its desktop's name, the argument given to the program and the key for
// the extended checks. Renaming a case touches all of them. Rows run in table order.
const Case g_cases[] = {
    { "crash.camera", Program::HOST, Before::NOTHING, Owner::ANY, false,
      "PASS plugin loaded\n"
      COMMAND("0001", "0x00A8B5C0", "0000", "0001")
      COMMAND("00A5", "0x00A8B5C0", "0001", "0002")
      COMMAND("009A", "0x00A8B5C0", "0002", "0003"),
      CAMERA_CRASH_HEAD
      "Last Opcode: 009A in thread 'intro' (0xA8B5C0)\r\n"
      "Opcode Param Dump\r\n"
      "4 105 2488.5 -1666.75 13.25",
      0xC0000005 },

    { "crash.no_command_yet", Program::HOST, Before::NOTHING, Owner::ANY, false,
      "PASS plugin loaded\n",
      CAMERA_CRASH_HEAD
      "Last Opcode: 0000 in thread '' (0x0)\r\n",
      0xC0000005 },

    { "crash.script_parsing", Program::HOST, Before::NOTHING, Owner::ANY, false,
      "PASS plugin loaded\n"
      COMMAND("0002", "0x00A8B5C0", "0000", "0001"),
      "GTA:SA Crashed, Debug Info Follows:\r\n"
      "\r\n"
      "GTA Info:\r\n"
      "\r\n"
      "Error: Unknown error in script parsing.\r\n"
      "Recommendation: Ensure all opcodes used in the SCM exist and have the correct number and type of parameters.\r\n"
      "\r\n"
      "Assembly Info:\r\n"
      "\r\n"
      "Exception At Address: 0x00000000\r\n"
      "Exception Code: 0xc0000005 (EXCEPTION_ACCESS_VIOLATION)\r\n"
      "\r\n"
      "Registers:\r\n"
      "EAX: 0x00000001\tEBX: 0x00000002\r\n"
      "ECX: 0x00A8B5C1\tEDX: 0x00000003\r\n"
      "ESI: 0x00A8B5C0\tEDI: 0x00000004\r\n"
      "EBP: 0x00EFFD10\tESP: 0x00EFFD00\r\n"
      "\r\n"
      "Last Opcode: 0002 in thread 'main' (0xA8B5C0)\r\n"
      "Opcode Param Dump\r\n"
      "7",
      0xC0000005 },

    { "crash.inexistent_opcode", Program::HOST, Before::NOTHING, Owner::ANY, false,
      "PASS plugin loaded\n"
      COMMAND("0A8C", "0x00A8B5C0", "0000", "0001"),
      "GTA:SA Crashed, Debug Info Follows:\r\n"
      "\r\n"
      "GTA Info:\r\n"
      "\r\n"
      "Error: Inexistant opcode used in 0A8C-0AEF range. Tried to use NUVA without it installed?\r\n"
      "\r\n"
      "Assembly Info:\r\n"
      "\r\n"
      "Exception At Address: 0x0000FFFF\r\n"
      "Exception Code: 0xc0000005 (EXCEPTION_ACCESS_VIOLATION)\r\n"
      "\r\n"
      "Registers:\r\n"
      "EAX: 0x00000A8C\tEBX: 0x00000000\r\n"
      "ECX: 0x00A8B5C0\tEDX: 0x0000FFFF\r\n"
      "ESI: 0x00A8B5C0\tEDI: 0x00000000\r\n"
      "EBP: 0x00EFFD10\tESP: 0x00EFFD00\r\n"
      "\r\n"
      "Last Opcode: 0A8C in thread 'nuva' (0xA8B5C0)\r\n",
      0xC0000005 },

    { "crash.illegal_instruction", Program::HOST, Before::NOTHING, Owner::ANY, false,
      "PASS plugin loaded\n"
      COMMAND("00A5", "0x00A8B5C0", "0000", "0001"),
      "GTA:SA Crashed, Debug Info Follows:\r\n"
      "\r\n"
      "GTA Info:\r\n"
      "\r\n"
      "Error: Possible attempt to create unloaded vehicle.\r\n"
      "Recommendation: Check SCM for errors.\r\n"
      "\r\n"
      "Assembly Info:\r\n"
      "\r\n"
      "Exception At Address: 0x004C9691\r\n"
      "Exception Code: 0xc000001d (EXCEPTION_ILLEGAL_INSTRUCTION)\r\n"
      "\r\n"
      "Registers:\r\n"
      "EAX: 0x00000190\tEBX: 0x00000000\r\n"
      "ECX: 0x00000000\tEDX: 0x00000000\r\n"
      "ESI: 0x00000000\tEDI: 0x00A8B5C0\r\n"
      "EBP: 0x00EFFE00\tESP: 0x00EFFDF0\r\n"
      "\r\n"
      "Last Opcode: 00A5 in thread 'carshop' (0xA8B5C0)\r\n"
      "Opcode Param Dump\r\n"
      "0 0 0 0",
      0xC000001D },

    { "crash.divide_by_zero", Program::HOST, Before::NOTHING, Owner::ANY, false,
      "PASS plugin loaded\n"
      COMMAND("00A6", "0x00A8B5C0", "0000", "0001"),
      "GTA:SA Crashed, Debug Info Follows:\r\n"
      "\r\n"
      "GTA Info:\r\n"
      "\r\n"
      "Error: Bad model ID (400) used when attempting to set vehicle model.\r\n"
      "Recommendation: Check model exists, is loaded and is a valid vehicle model.\r\n"
      "\r\n"
      "Assembly Info:\r\n"
      "\r\n"
      "Exception At Address: 0x006D1136\r\n"
      "Exception Code: 0xc0000094 (EXCEPTION_INT_DIVIDE_BY_ZERO)\r\n"
      "\r\n"
      "Registers:\r\n"
      "EAX: 0x00000064\tEBX: 0x00000001\r\n"
      "ECX: 0x00000000\tEDX: 0x00000000\r\n"
      "ESI: 0x00A9B708\tEDI: 0x00000002\r\n"
      "EBP: 0x00EFFE00\tESP: 0x00EFFDF0\r\n"
      "\r\n"
      "Last Opcode: 00A6 in thread 'garage' (0xA8B5C0)\r\n"
      "Opcode Param Dump\r\n"
      "-1",
      0xC0000094 },

    // INTO is a trap: the crash address is the instruction after it.
    { "crash.overflow_trap", Program::HOST, Before::NOTHING, Owner::ANY, false,
      "PASS plugin loaded\n"
      COMMAND("00A7", "0x00A8B5C0", "0000", "0001"),
      "GTA:SA Crashed, Debug Info Follows:\r\n"
      "\r\n"
      "GTA Info:\r\n"
      "\r\n"
      "Error: Possible attempt to create unloaded heli.\r\n"
      "Recommendation: Check SCM for errors.\r\n"
      "\r\n"
      "Assembly Info:\r\n"
      "\r\n"
      "Exception At Address: 0x00749B7B\r\n"
      "Exception Code: 0xc0000095 (EXCEPTION_INT_OVERFLOW)\r\n"
      "\r\n"
      "Registers:\r\n"
      "EAX: 0x00000001\tEBX: 0x00000002\r\n"
      "ECX: 0x00000003\tEDX: 0x00871680\r\n"
      "ESI: 0x00000005\tEDI: 0x00000006\r\n"
      "EBP: 0x00EFFE00\tESP: 0x00EFFDF0\r\n"
      "\r\n"
      "Last Opcode: 00A7 in thread 'heli' (0xA8B5C0)\r\n"
      "Opcode Param Dump\r\n"
      "3 0.5 -2 100",
      0xC0000095 },

    // A breakpoint is reported at the INT3 itself, and its code has no name of its own.
    { "crash.breakpoint", Program::HOST, Before::NOTHING, Owner::ANY, false,
      "PASS plugin loaded\n"
      COMMAND("0001", "0x00A8B5C0", "0000", "0001"),
      "GTA:SA Crashed, Debug Info Follows:\r\n"
      "\r\n"
      "GTA Info:\r\n"
      "\r\n"
      "Error: Error while retrieving value from wanted structure (pointer value: 0xABC). Pointer is probably incorrect.\r\n"
      "Recommendation: Make sure player 1 exists.\r\n"
      "\r\n"
      "Assembly Info:\r\n"
      "\r\n"
      "Exception At Address: 0x005F87AA\r\n"
      "Exception Code: 0x80000003 (UNKNOWN)\r\n"
      "\r\n"
      "Registers:\r\n"
      "EAX: 0x00000ABC\tEBX: 0x00000000\r\n"
      "ECX: 0x00000000\tEDX: 0x00000000\r\n"
      "ESI: 0x00000000\tEDI: 0x00000000\r\n"
      "EBP: 0x00EFFE00\tESP: 0x00EFFDF0\r\n"
      "\r\n"
      "Last Opcode: 0001 in thread 'wanted' (0xA8B5C0)\r\n",
      0x80000003 },

    { "hook.name_3", Program::HOST, Before::NOTHING, Owner::ANY, false,
      "PASS plugin loaded\n"
      COMMAND("0001", "0x00A8B5C0", "0000", "0001"),
      UNKNOWN_CRASH_HEAD
      "Last Opcode: 0001 in thread 'abc' (0xA8B5C0)\r\n",
      0xC0000005 },

    { "hook.name_8", Program::HOST, Before::NOTHING, Owner::ANY, false,
      "PASS plugin loaded\n"
      COMMAND("0001", "0x00A8B5C0", "0000", "0001"),
      UNKNOWN_CRASH_HEAD
      "Last Opcode: 0001 in thread 'abcdefgh' (0xA8B5C0)\r\n",
      0xC0000005 },

    { "hook.name_empty", Program::HOST, Before::NOTHING, Owner::ANY, false,
      "PASS plugin loaded\n"
      COMMAND("0001", "0x00A8B5C0", "0000", "0001"),
      UNKNOWN_CRASH_HEAD
      "Last Opcode: 0001 in thread '' (0xA8B5C0)\r\n",
      0xC0000005 },

    { "hook.shorter_name_after_longer", Program::HOST, Before::NOTHING, Owner::ANY, false,
      "PASS plugin loaded\n"
      COMMAND("0001", "0x00A8B5C0", "0000", "0001")
      COMMAND("0001", "0x00A8B5C0", "0001", "0002"),
      UNKNOWN_CRASH_HEAD
      "Last Opcode: 0001 in thread 'xy' (0xA8B5C0)\r\n",
      0xC0000005 },

    { "hook.two_threads", Program::HOST, Before::NOTHING, Owner::ANY, false,
      "PASS plugin loaded\n"
      COMMAND("0002", "0x00A8B5C0", "0000", "0001")
      COMMAND("00A6", "0x00A8B6A0", "0001", "0002"),
      UNKNOWN_CRASH_HEAD
      "Last Opcode: 00A6 in thread 'second' (0xA8B6A0)\r\n"
      "Opcode Param Dump\r\n"
      "-1",
      0xC0000005 },

    // 0x80A5 is not 0x00A5: no dump.
    { "hook.opcode_top_bit", Program::HOST, Before::NOTHING, Owner::ANY, false,
      "PASS plugin loaded\n"
      COMMAND("80A5", "0x00A8B5C0", "0000", "0001"),
      UNKNOWN_CRASH_HEAD
      "Last Opcode: 80A5 in thread 'topbit' (0xA8B5C0)\r\n",
      0xC0000005 },

    { "hook.counter_wrap", Program::HOST, Before::NOTHING, Owner::ANY, false,
      "PASS plugin loaded\n"
      COMMAND("0001", "0x00A8B5C0", "FFFE", "FFFF")
      COMMAND("0001", "0x00A8B5C0", "FFFF", "0000")
      COMMAND("0003", "0x00A8B5C0", "0000", "0001"),
      UNKNOWN_CRASH_HEAD
      "Last Opcode: 0003 in thread 'count' (0xA8B5C0)\r\n",
      0xC0000005 },

    { "startup.patch", Program::HOST, Before::NOTHING, Owner::ANY, false,
      "PASS site holds the game's bytes before loading\n"
      "PASS plugin loaded\n"
      PATCH_CHECKS
      "PASS site page protection is 0x20 again\n"
      COMMAND("0001", "0x00A8B5C0", "0000", "0001"),
      UNKNOWN_CRASH_HEAD
      "Last Opcode: 0001 in thread 'start' (0xA8B5C0)\r\n",
      0xC0000005 },

    { "startup.read_only_site", Program::HOST, Before::NOTHING, Owner::ANY, false,
      "PASS plugin loaded\n"
      PATCH_CHECKS
      "PASS site page protection is 0x02 again\n",
      nullptr, 0 },

    { "startup.relocated", Program::HOST, Before::NOTHING, Owner::ANY, false,
      "PASS the plugin's preferred base is taken before loading\n"
      "PASS plugin loaded\n"
      "PASS plugin loaded away from its preferred base\n"
      PATCH_CHECKS
      "PASS top-level filter replaced by one in the plugin's image\n"
      COMMAND("0001", "0x00A8B5C0", "0000", "0001"),
      UNKNOWN_CRASH_HEAD
      "Last Opcode: 0001 in thread 'moved' (0xA8B5C0)\r\n",
      0xC0000005 },

    { "startup.previous_filter", Program::HOST, Before::NOTHING, Owner::ANY, false,
      "PASS plugin loaded\n"
      "PASS top-level filter replaced by one in the plugin's image\n"
      COMMAND("0001", "0x00A8B5C0", "0000", "0001"),
      UNKNOWN_CRASH_HEAD
      "Last Opcode: 0001 in thread 'filter' (0xA8B5C0)\r\n",
      0xC0000005 },

    { "startup.other_reasons", Program::HOST, Before::NOTHING, Owner::ANY, false,
      "PASS plugin loaded\n"
      "PASS reason 0 returned TRUE, site and filter untouched\n"
      "PASS reason 2 returned TRUE, site and filter untouched\n"
      "PASS reason 3 returned TRUE, site and filter untouched\n"
      "PASS a thread's start and end left site and filter untouched\n",
      nullptr, 0 },

    { "delivery.old_longer_file", Program::HOST, Before::OLD_LONGER_FILE, Owner::ANY, false,
      DELIVERY_OUTPUT, DELIVERY_REPORT, 0xC0000005 },

    { "delivery.file_is_directory", Program::HOST, Before::DIRECTORY, Owner::ANY, false,
      DELIVERY_OUTPUT, DELIVERY_REPORT, 0xC0000005 },

    // On a desktop of its own the host double has no window before the crash, nor has any other.
    { "delivery.no_empty_titled_window", Program::HOST, Before::NOTHING, Owner::NONE, false,
      DELIVERY_OUTPUT, DELIVERY_REPORT, 0xC0000005 },

    { "delivery.owner_window", Program::HOST, Before::NOTHING, Owner::HOST_WINDOW, false,
      "PASS window with an empty title opened\n" DELIVERY_OUTPUT, DELIVERY_REPORT, 0xC0000005 },

    { "mend.no_host_memory", Program::NO_HOST, Before::NOTHING, Owner::ANY, false,
      "PASS nothing mapped at the script-command site\n"
      "PASS plugin loaded\n"
      "PASS still nothing mapped at the script-command site\n",
      NO_HOST_REPORT,
      0xC0000005 },

    // The process's own memory at the site, which the plugin must not write into.
    { "mend.site_in_private_memory", Program::PRIVATE_SITE, Before::NOTHING, Owner::ANY, false,
      "PASS the script-command site is committed private memory\n"
      "PASS plugin loaded\n"
      "PASS the site's 7 bytes and their protection unchanged\n",
      NO_HOST_REPORT,
      0xC0000005 },

    { "mend.unload", Program::HOST, Before::NOTHING, Owner::ANY, false,
      "PASS plugin loaded\n"
      "PASS plugin still loaded after 3 FreeLibrary calls\n"
      COMMAND("0001", "0x00A8B5C0", "0000", "0001")
      COMMAND("0003", "0x00A8B5C0", "0001", "0002"),
      UNKNOWN_CRASH_HEAD
      "Last Opcode: 0003 in thread 'unload' (0xA8B5C0)\r\n",
      0xC0000005 },

    // The second thread's illegal instruction shows no box, writes no file and sets no exit code.
    { "mend.second_thread", Program::HOST, Before::NOTHING, Owner::ANY, true,
      "PASS plugin loaded\n"
      COMMAND("0001", "0x00A8B5C0", "0000", "0001")
      "second thread crashes while the box is open\n",
      CAMERA_CRASH_HEAD
      "Last Opcode: 0001 in thread 'intro' (0xA8B5C0)\r\n",
      0xC0000005 },

    // The dump of 0x0002 reads a locked slot: the filter faults before the box, and the process
    // still ends with the illegal instruction's code, not the filter's access violation.
    { "mend.fault_in_filter", Program::HOST, Before::NOTHING, Owner::ANY, false,
      "PASS plugin loaded\n"
      COMMAND("0002", "0x00A8B5C0", "0000", "0001"),
      nullptr, 0xC000001D },

    { "mend.no_heap", Program::HOST, Before::NOTHING, Owner::ANY, false,
      "PASS plugin loaded\n"
      "PASS the plugin's malloc refuses from now on\n"
      COMMAND("0001", "0x00A8B5C0", "0000", "0001")
      "malloc(512) refused\n",
      CAMERA_CRASH_HEAD
      "Last Opcode: 0001 in thread 'noheap' (0xA8B5C0)\r\n",
      0xC0000005 },

    // msvcrt would write 1e+010, 1e-005 and 1.#INF.
    { "format.exponents", Program::HOST, Before::NOTHING, Owner::ANY, false,
      "PASS plugin loaded\n"
      COMMAND("009A", "0x00A8B5C0", "0000", "0001"),
      UNKNOWN_CRASH_HEAD
      "Last Opcode: 009A in thread 'format' (0xA8B5C0)\r\n"
      "Opcode Param Dump\r\n"
      "7 -8 1e+10 1e-05 inf",
      0xC0000005 },

    // msvcrt would write -1.#INF, 1.#QNAN and 1.23457e+008.
    { "format.special_values", Program::HOST, Before::NOTHING, Owner::ANY, false,
      "PASS plugin loaded\n"
      COMMAND("00A7", "0x00A8B5C0", "0000", "0001"),
      UNKNOWN_CRASH_HEAD
      "Last Opcode: 00A7 in thread 'format' (0xA8B5C0)\r\n"
      "Opcode Param Dump\r\n"
      "-2147483648 -inf nan 1.23457e+08",
      0xC0000005 },

    { "format.plain_values", Program::HOST, Before::NOTHING, Owner::ANY, false,
      "PASS plugin loaded\n"
      COMMAND("00A5", "0x00A8B5C0", "0000", "0001"),
      UNKNOWN_CRASH_HEAD
      "Last Opcode: 00A5 in thread 'format' (0xA8B5C0)\r\n"
      "Opcode Param Dump\r\n"
      "0 0.0001 100000 1e+06",
      0xC0000005 },

    // A fault inside a second DLL, called from the game's code: the DLL's instruction after its nop.
    { "extended.dll_fault", Program::HOST, Before::NOTHING, Owner::ANY, false,
      "PASS plugin loaded\n"
      COMMAND("0001", "0x00A8B5C0", "0000", "0001")
      "PASS crash DLL loaded at its base\n",
      UNKNOWN_ERROR_AT("0x30001001")
      "EAX: 0x11111111\tEBX: 0x22222222\r\n"
      "ECX: 0x33333333\tEDX: 0x44444444\r\n"
      "ESI: 0x55555555\tEDI: 0x66666666\r\n"
      "EBP: 0x00EFFF00\tESP: 0x00EFFDFC\r\n"
      "\r\n"
      "Last Opcode: 0001 in thread 'plugin' (0xA8B5C0)\r\n",
      0xC0000005 },

    { "extended.private_memory", Program::HOST, Before::NOTHING, Owner::ANY, false,
      "PASS plugin loaded\n",
      UNKNOWN_ERROR_AT("0x06000000")
      "EAX: 0x00000001\tEBX: 0x00000002\r\n"
      "ECX: 0x00000003\tEDX: 0x00000004\r\n"
      "ESI: 0x00000005\tEDI: 0x00000006\r\n"
      "EBP: 0x00EFFF00\tESP: 0x00EFFE00\r\n"
      "\r\n"
      "Last Opcode: 0000 in thread '' (0x0)\r\n",
      0xC0000005 },

    { "extended.other_build", Program::HOST, Before::NOTHING, Owner::ANY, false,
      "PASS plugin loaded\n"
      PATCH_CHECKS,
      UNKNOWN_CRASH_HEAD
      "Last Opcode: 0000 in thread '' (0x0)\r\n",
      0xC0000005 },

    { "extended.short_stack", Program::HOST, Before::NOTHING, Owner::ANY, false,
      "PASS plugin loaded\n"
      COMMAND("0001", "0x00A8B5C0", "0000", "0001"),
      UNKNOWN_CRASH_HEAD
      "Last Opcode: 0001 in thread 'deep' (0xA8B5C0)\r\n",
      0xC0000005 },

    { "extended.esp_unreadable", Program::HOST, Before::NOTHING, Owner::ANY, false,
      "PASS plugin loaded\n",
      UNKNOWN_ERROR_AT("0x00401234")
      "EAX: 0x11111111\tEBX: 0x22222222\r\n"
      "ECX: 0x33333333\tEDX: 0x44444444\r\n"
      "ESI: 0x55555555\tEDI: 0x66666666\r\n"
      "EBP: 0x00EFFF00\tESP: 0x00E00000\r\n"
      "\r\n"
      "Last Opcode: 0000 in thread '' (0x0)\r\n",
      0xC0000005 },

    { "extended.stack_cut", Program::HOST, Before::NOTHING, Owner::ANY, false,
      "PASS plugin loaded\n",
      UNKNOWN_ERROR_AT("0x00401234")
      "EAX: 0x11111111\tEBX: 0x22222222\r\n"
      "ECX: 0x33333333\tEDX: 0x44444444\r\n"
      "ESI: 0x55555555\tEDI: 0x66666666\r\n"
      "EBP: 0x00EFFF00\tESP: 0x00DFFFC0\r\n"
      "\r\n"
      "Last Opcode: 0000 in thread '' (0x0)\r\n",
      0xC0000005 },

    // Run with dbghelp.dll made unloadable: the box and the file as always, no dump.
    { "nodump.plain_crash", Program::HOST, Before::NOTHING, Owner::ANY, false,
      "PASS plugin loaded\n"
      COMMAND("0001", "0x00A8B5C0", "0000", "0001"),
      UNKNOWN_CRASH_HEAD
      "Last Opcode: 0001 in thread 'nodump' (0xA8B5C0)\r\n",
      0xC0000005 },
};

// ---- Text ---------------------------------------------------------------------------------------

std::string Visible(const std::string& s)
{
    // Diff hands in single lines without their line feed, so just CR and TAB need a visible form.
    // A line that ends in CR shows a trailing \r, which makes a missing carriage return stand out
    // between two lines that otherwise look the same.
    std::string sOut;
    for (char c : s) {
        if (c == '\r')
            sOut += "\\r";
        else if (c == '\t')
            sOut += "\\t";
        else
            sOut += c;
    }
    return sOut;
}

// Splits at line feeds and keeps carriage returns in the lines. "a\n" gives "a" and an empty line
// while "a" gives one line, so Diff can show that a final line end is missing.
std::vector<std::string> Lines(const std::string& s)
{
    // Starts with one empty line, so back() is valid from the first character on and even an empty
    // text yields one line.
    std::vector<std::string> lines(1);
    for (char c : s) {
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    return lines;
}

// The first line where the two differ, both shown with CR and TAB made visible, then all of the actual.
std::string Diff(const std::string& sExpected, const std::string& sActual)
{
    const std::vector<std::string> expected = Lines(sExpected);
    const std::vector<std::string> actual = Lines(sActual);
    size_t nLine = 0;
    while (nLine < expected.size() && nLine < actual.size() && expected[nLine] == actual[nLine])
        ++nLine;
    // Copies nLine, so it must be created after the loop has settled the value. An index past the
    // end is normal here, when one text is the beginning of the other.
    auto LineOf = [nLine](const std::vector<std::string>& lines) {
        return nLine < lines.size() ? "\"" + Visible(lines[nLine]) + "\"" : std::string("(no such line)");
    };
    std::string s = "    first difference in line " + std::to_string(nLine + 1) + " (\\n ends a line)\n";
    s += "      expected: " + LineOf(expected) + "\n";
    s += "      actual:   " + LineOf(actual) + "\n";
    s += "    actual, whole:\n";
    for (const std::string& sLine : actual)
        s += "      |" + Visible(sLine) + "\n";
    return s;
}

// Lets the table write the expected output with plain line feeds, whatever line ends the program
// produced. It is not used on the report or on errordump.txt, where the carriage returns are part
// of what is checked.
std::string WithoutCr(const std::string& s)
{
    std::string sOut;
    for (char c : s)
        if (c != '\r')
            sOut += c;
    return sOut;
}

// errordump.txt: the report's bytes exactly, then one empty line (ending the report's last line
// first when it has no line end), then the extended section, which ExtendedChecks.cpp reads.
bool FileStartsWithReport(const std::string& sFile, const std::string& sReport)
{
    // The size test comes first because size() - 2 would wrap around for a shorter text and
    // compare would throw. The report of crash.camera ends in "13.25" and needs two line ends
    // before the section; that of crash.no_command_yet ends in CR LF and needs one.
    const bool bLineEnded = sReport.size() >= 2 && sReport.compare(sReport.size() - 2, 2, "\r\n") == 0;
    // Including the section's first word pins down the separator: with one more empty line, or one
    // less, that word would not stand where it is expected.
    const std::string sHead = sReport + (bLineEnded ? "\r\n" : "\r\n\r\n") + "scmcrash ";
    // A file shorter than the expected start is no special case: compare takes the characters that
    // are there and finds the texts unequal.
    return sFile.compare(0, sHead.size(), sHead) == 0;
}

// Gives eight upper-case digits, padded with zeros: 5 becomes 0x00000005. With the prefix and the
// terminator that takes 11 of the 16 bytes.
std::string Hex32(DWORD dwValue)
{
    char sz[16];
    snprintf(sz, sizeof sz, "0x%08lX", dwValue);
    return sz;
}

// ---- Files --------------------------------------------------------------------------------------

std::string WindowsPath(const std::string& sPath)
{
    // Wine normally shows the Unix root as drive Z:, so /tmp/a.exe becomes Z:\tmp\a.exe. A path
    // that does not start with a slash, and an empty one, is passed on as it is.
    if (sPath.empty() || sPath[0] != '/')
        return sPath;
    std::string s = "Z:" + sPath;
    for (char& c : s)
        if (c == '/')
            c = '\\';
    return s;
}

// False means that the file could not be opened, and sContent is then left as it was. A read that
// fails later just ends the loop, so the result is true with the bytes read so far.
bool ReadWholeFile(const std::string& sPath, std::string& sContent)
{
    // Shares reading, writing and deleting because host-output.txt is read while the program under
    // test still holds it open for writing. Without FILE_SHARE_WRITE that open would be refused.
    HANDLE hFile = CreateFileA(sPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    sContent.clear();
    char buf[4096];
    DWORD dwRead;
    // A successful read of zero bytes marks the end of the file. The older report of 30000 bytes
    // takes seven full blocks of 4096, one of 1328 and then the empty read. The length is passed
    // to append, so zero bytes in a dump are kept.
    while (ReadFile(hFile, buf, sizeof buf, &dwRead, nullptr) && dwRead != 0)
        sContent.append(buf, dwRead);
    CloseHandle(hFile);
    return true;
}

// Replaces a file that is already there. The byte count decides the result, so a write that stops
// halfway counts as a failure and not as a prepared case.
bool WriteWholeFile(const std::string& sPath, const std::string& sContent)
{
    HANDLE hFile = CreateFileA(sPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    DWORD dwWritten = 0;
    WriteFile(hFile, sContent.data(), static_cast<DWORD>(sContent.size()), &dwWritten, nullptr);
    CloseHandle(hFile);
    return dwWritten == sContent.size();
}

bool IsDirectory(const std::string& sPath)
{
    DWORD dwAttributes = GetFileAttributesA(sPath.c_str());
    // The first test is needed: INVALID_FILE_ATTRIBUTES has all bits set, so a path that does not
    // exist would otherwise pass for a directory.
    return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// True for a directory as well as for a file. Prepare relies on this, as either of them may be
// left at errordump.txt by an earlier run.
bool Exists(const std::string& sPath)
{
    return GetFileAttributesA(sPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A folder that cannot be listed also gives true, so callers ask IsDirectory first to tell an
// empty directory from one that is gone.
bool DirectoryIsEmpty(const std::string& sPath)
{
    WIN32_FIND_DATAA find;
    HANDLE hFind = FindFirstFileA((sPath + "\\*").c_str(), &find);
    bool bEmpty = true;
    if (hFind != INVALID_HANDLE_VALUE) {
        do {
            // A listing normally holds these two entries even when the folder has nothing in it,
            // so they must not count as content.
            if (strcmp(find.cFileName, ".") != 0 && strcmp(find.cFileName, "..") != 0)
                bEmpty = false;
        } while (FindNextFileA(hFind, &find));
        FindClose(hFind);
    }
    return bEmpty;
}

// ---- Windows ------------------------------------------------------------------------------------

std::string ClassOf(HWND hWnd)
{
    // Zeroed, so a window that vanishes between the enumeration and this call yields an empty
    // name, which matches no class that is looked for here.
    char sz[64] = {};
    GetClassNameA(hWnd, sz, sizeof sz);
    return sz;
}

std::string TextOf(HWND hWnd)
{
    // Cuts a text at 255 characters, plenty for a caption or a button. CheckBox reads the long
    // report text through a larger buffer of its own.
    char sz[256] = {};
    GetWindowTextA(hWnd, sz, sizeof sz);
    return sz;
}

// Carries the search conditions into the enumeration callback and the matches back out, through
// the callback's one pointer-sized parameter.
struct WindowSearch {
    DWORD dwProcessId;
    const char* szClass;
    std::vector<HWND> found;
};

BOOL CALLBACK NoteWindow(HWND hWnd, LPARAM lParam)
{
    auto* pSearch = reinterpret_cast<WindowSearch*>(lParam);
    DWORD dwProcessId = 0;
    GetWindowThreadProcessId(hWnd, &dwProcessId);
    const bool bProcess = pSearch->dwProcessId == ANY_PROCESS || dwProcessId == pSearch->dwProcessId;
    // Comparing with a std::string compares the characters of the class name, not the pointers.
    // Hidden windows are left out, since the checks are about what a user sees.
    if (bProcess && IsWindowVisible(hWnd) && ClassOf(hWnd) == pSearch->szClass)
        pSearch->found.push_back(hWnd);
    // Returning FALSE would end the enumeration at this window, and CheckBox could then not notice
    // a second box.
    return TRUE;
}

// Lists top-level windows; controls inside a box come from VisibleControlsOf. The enumeration has
// finished when the call returns, so the callback may point at the local search. No match and a
// failed enumeration both give an empty list.
std::vector<HWND> WindowsOf(HDESK hDesktop, DWORD dwProcessId, const char* szClass)
{
    WindowSearch search = { dwProcessId, szClass, {} };
    EnumDesktopWindows(hDesktop, NoteWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Leaves out hidden controls, so CheckBox judges just those that the user could see.
BOOL CALLBACK NoteControl(HWND hWnd, LPARAM lParam)
{
    if (IsWindowVisible(hWnd))
        reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hWnd);
    return TRUE;
}

std::vector<HWND> VisibleControlsOf(HWND hBox)
{
    std::vector<HWND> controls;
    EnumChildWindows(hBox, NoteControl, reinterpret_cast<LPARAM>(&controls));
    return controls;
}

// ---- One case -----------------------------------------------------------------------------------

struct Paths {
    std::string sHost;
    std::string sNoHost;
    std::string sPrivateSite;
    std::string sPlugin;
    // The driver's current folder at start-up. Prepare makes each case's folder below it.
    std::string sCases;
};

// Runs one case: Prepare, Start, WaitForBoxOrExit, CheckBox while the box is open, then
// CheckAfterExit once the process has ended. Failed checks are collected rather than ending the
// run, so one run shows all that went wrong. The case, the paths and the extended checks are held
// by reference and must outlive the object.
class CaseRun {
public:
    CaseRun(const Case& c, const Paths& paths, const ExtendedChecks& extended)
        : m_case(c), m_paths(paths), m_extended(extended) {}
    // Ends a process that is still running and leaves the case's desktop, so a case that went
    // wrong does not carry over into the next one.
    ~CaseRun();
    bool Run();

private:
    void Fail(const std::string& sWhy) { m_failures.push_back(sWhy); }
    bool Prepare();
    const std::string& ProgramPath() const;
    bool Start();
    HWND WaitForBoxOrExit();
    void CheckBox(HWND hBox);
    void CheckFileWhileOpen();
    void CheckAfterExit();
    void CheckCrashFiles();
    std::string Output();

    // The name serves as an index into the extended checks too; the rest of the row steers the
    // checks of this class.
    const Case& m_case;
    const Paths& m_paths;
    const ExtendedChecks& m_extended;
    std::vector<std::string> m_failures;
    std::string m_sDir;
    // The path of errordump.txt, the text report. The dump is m_sMinidump.
    std::string m_sDump;
    std::string m_sMinidump;
    std::string m_sCrashThread;
    std::string m_sOutputPath;
    // Fetched when the object is made, before Start moves the thread to another desktop, so that
    // the destructor knows where to return to.
    HDESK m_hHomeDesktop = GetThreadDesktop(GetCurrentThreadId());
    HDESK m_hDesktop = nullptr;
    // Zeroed, so the destructor can tell from the null handle that no process was started, as when
    // Prepare fails.
    PROCESS_INFORMATION m_process = {};
};

CaseRun::~CaseRun()
{
    if (m_process.hProcess != nullptr) {
        // A timeout of zero just asks whether the process still runs. That is so when the box was
        // never closed or the program hangs.
        if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(m_process.hProcess, 1);
        CloseHandle(m_process.hProcess);
        CloseHandle(m_process.hThread);
    }
    if (m_hDesktop != nullptr) {
        // The thread must leave the desktop first: CloseDesktop fails while a thread of the
        // calling process uses it. The next case also takes the thread's current desktop as its
        // home.
        SetThreadDesktop(m_hHomeDesktop);
        CloseDesktop(m_hDesktop);
    }
}

bool CaseRun::Prepare()
{
    m_sDir = m_paths.sCases + "\\" + m_case.szName;
    m_sDump = m_sDir + "\\errordump.txt";
    m_sOutputPath = m_sDir + "\\host-output.txt";
    m_sMinidump = m_sDir + "\\errordump.dmp";
    m_sCrashThread = m_sDir + "\\crash-thread.txt";
    // The result is ignored because the folder normally exists from an earlier run. If it could
    // not be made, starting the program with it as the current folder fails and is reported there.
    CreateDirectoryA(m_sDir.c_str(), nullptr);
    // The path may hold a file or, after a Before::DIRECTORY case, a directory. Each of the two
    // calls removes one kind and fails harmlessly on the other.
    DeleteFileA(m_sDump.c_str());
    RemoveDirectoryA(m_sDump.c_str());
    DeleteFileA(m_sOutputPath.c_str());
    // What an earlier run left must not pass for this run's dump.
    DeleteFileA(m_sMinidump.c_str());
    DeleteFileA(m_sCrashThread.c_str());
    // The delete calls also fail when there was nothing to delete, so their results say little.
    // What counts is that nothing is left, including a directory that could not be removed because
    // it has entries. The output file is not in the list since Start empties it when opening it.
    for (const std::string& sPath : { m_sDump, m_sMinidump, m_sCrashThread }) {
        if (Exists(sPath)) {
            Fail("could not clear " + sPath);
            return false;
        }
    }
    // Comes after the clean-up, which would otherwise remove what is set up here. A case whose
    // starting state cannot be made is failed without starting the program, as its result would
    // mean nothing.
    if (m_case.before == Before::OLD_LONGER_FILE && !WriteWholeFile(m_sDump, OLD_REPORT)) {
        Fail("could not write the older report");
        return false;
    }
    if (m_case.before == Before::DIRECTORY && !CreateDirectoryA(m_sDump.c_str(), nullptr)) {
        Fail("could not make the directory errordump.txt");
        return false;
    }
    return true;
}

const std::string& CaseRun::ProgramPath() const
{
    switch (m_case.program) {
    case Program::NO_HOST:
        return m_paths.sNoHost;
    case Program::PRIVATE_SITE:
        return m_paths.sPrivateSite;
    case Program::HOST:
        // The host's case leaves the switch by break, so this last return serves it and the
        // function returns a path in any event. Without a default label, a compiler can warn about
        // a value of Program that has no branch.
        break;
    }
    return m_paths.sHost;
}

bool CaseRun::Start()
{
    // The process id keeps the names of parallel or repeated drivers apart: crash.camera run by
    // process 1234 gets scmcrash-crash.camera-1234.
    const std::string sDesktop = "scmcrash-" + std::string(m_case.szName) + "-" + std::to_string(GetCurrentProcessId());
    // Entering the desktop works only while this thread has no windows or hooks on its present
    // one, so the driver must not open windows itself.
    m_hDesktop = CreateDesktopA(sDesktop.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    // Visibility is told only to threads on the window's own desktop.
    if (m_hDesktop == nullptr || !SetThreadDesktop(m_hDesktop)) {
        Fail("could not create and enter desktop " + sDesktop);
        return false;
    }

    // The TRUE makes the output handle inheritable. CreateProcessA must also be told to pass
    // handles on, which its fifth argument does; with either one missing, the program's output
    // would not reach the file.
    SECURITY_ATTRIBUTES inherit = { sizeof inherit, nullptr, TRUE };
    HANDLE hOutput = CreateFileA(m_sOutputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    const std::string& sProgram = ProgramPath();
    // The paths are quoted because they may contain spaces; a case name has none. The program gets
    // the plugin's path as its first argument and the case name as its second.
    std::string sCommandLine = "\"" + sProgram + "\" \"" + m_paths.sPlugin + "\" " + m_case.szName;

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    // The field is declared without const. The string behind it lives until the end of this
    // function, which is past the call that reads it.
    startup.lpDesktop = const_cast<char*>(sDesktop.c_str());
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = hOutput;
    startup.hStdError = hOutput;
    // The command line is given as a writable buffer, as the function's parameter requires. The
    // case's folder becomes the program's current folder, which is where the checks look for its
    // files.
    const BOOL bStarted = CreateProcessA(sProgram.c_str(), sCommandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                         m_sDir.c_str(), &startup, &m_process);
    // The program holds its own inherited copy, so the driver's handle is not needed after the
    // start, whether or not that worked.
    CloseHandle(hOutput);
    if (!bStarted) {
        Fail("could not start " + sCommandLine + " (error " + std::to_string(GetLastError()) + ")");
        return false;
    }
    return true;
}

// Returns null both when the process ended without a box and when the time ran out. Run tells the
// two apart afterwards by waiting for the process to end.
HWND CaseRun::WaitForBoxOrExit()
{
    for (DWORD dwWaited = 0; dwWaited < START_TIMEOUT_MS; dwWaited += POLL_MS) {
        std::vector<HWND> boxes = WindowsOf(m_hDesktop, m_process.dwProcessId, BOX_CLASS);
        if (!boxes.empty())
            return boxes.front();
        // Waiting on the process doubles as the pause between two looks, so an exit is noticed at
        // once instead of after a full POLL_MS.
        if (WaitForSingleObject(m_process.hProcess, POLL_MS) == WAIT_OBJECT_0)
            return nullptr;
    }
    return nullptr;
}

// May be called while the program runs and then gives what has been written so far. A file that
// cannot be opened gives an empty text, which the comparison with the expected output reports.
std::string CaseRun::Output()
{
    std::string s;
    ReadWholeFile(m_sOutputPath, s);
    return WithoutCr(s);
}

// Holds the rule that errordump.txt is not touched until the user has closed the box. It has to
// run before Run posts OK, or the file could already have been written.
void CaseRun::CheckFileWhileOpen()
{
    std::string sContent;
    switch (m_case.before) {
    case Before::NOTHING:
        if (Exists(m_sDump))
            Fail("errordump.txt exists while the box is open");
        break;
    case Before::OLD_LONGER_FILE:
        if (!ReadWholeFile(m_sDump, sContent) || sContent != OLD_REPORT)
            Fail("the older errordump.txt changed while the box is open");
        break;
    case Before::DIRECTORY:
        if (!IsDirectory(m_sDump) || !DirectoryIsEmpty(m_sDump))
            Fail("the directory errordump.txt changed while the box is open");
        break;
    }
}

// Needs a case with a report, which Run makes sure of, since a std::string cannot be made from a
// null pointer. The box must stay open throughout.
void CaseRun::CheckBox(HWND hBox)
{
    if (m_case.bSecondCrash) {
        DWORD dwWaited = 0;
        // Waits until the second thread has announced its crash. If the line never comes, the loop
        // gives up after START_TIMEOUT_MS and the comparison of the output in CheckAfterExit
        // reports it.
        while (Output().find(SECOND_CRASH_LINE) == std::string::npos && dwWaited < START_TIMEOUT_MS) {
            Sleep(POLL_MS);
            dwWaited += POLL_MS;
        }
        // The line is written before the second crash takes effect, so a wrongly opened box would
        // need a moment to appear. Counting the boxes right away could miss it.
        Sleep(SECOND_CRASH_GRACE_MS);
    }
    // Enumerates again instead of relying on the first search, which returned as soon as one box
    // was there.
    const size_t nBoxes = WindowsOf(m_hDesktop, m_process.dwProcessId, BOX_CLASS).size();
    if (nBoxes != 1)
        Fail(std::to_string(nBoxes) + " boxes open at once");

    if (TextOf(hBox) != BOX_CAPTION)
        Fail("box caption is \"" + TextOf(hBox) + "\"");

    // Static to keep 16 KB off the stack. It is far larger than the report's buffers of 4096 and
    // 256 bytes, so extra text in the box shows up as a difference instead of being cut away here.
    static char szText[16384];
    // The buffer keeps the previous case's text, which could hide a failure to read this one.
    szText[0] = '\0';
    GetDlgItemTextA(hBox, BOX_TEXT_ID, szText, sizeof szText);
    // Demands the whole text, not just its beginning: the extended section belongs in the file and
    // must not appear in the box.
    if (szText != std::string(m_case.szReport))
        Fail("box text differs\n" + Diff(m_case.szReport, szText));

    // Only the text and one OK button: no icon, no other control.
    size_t nButtons = 0;
    for (HWND hControl : VisibleControlsOf(hBox)) {
        const std::string sClass = ClassOf(hControl);
        const int nId = GetDlgCtrlID(hControl);
        if (sClass == "Button") {
            // Counted apart from the checks on id and label, so that a box without a button fails
            // too, and not just one with a wrong or an additional button.
            ++nButtons;
            if (nId != IDOK || TextOf(hControl) != "OK")
                Fail("box has a button \"" + TextOf(hControl) + "\" with id " + std::to_string(nId));
        } else if (sClass == "Static" && nId != BOX_TEXT_ID) {
            // The box keeps its icon control even without an icon: it must hold none.
            if (SendMessageA(hControl, STM_GETICON, 0, 0) != 0)
                Fail("box shows an icon");
        } else if (nId != BOX_TEXT_ID) {
            Fail("box shows a " + sClass + " control with id " + std::to_string(nId));
        }
    }
    if (nButtons != 1)
        Fail("box has " + std::to_string(nButtons) + " buttons");

    // Asks for the owner, not the parent: a message box is a top-level window that is owned by the
    // window it was opened for.
    const HWND hOwner = GetWindow(hBox, GW_OWNER);
    if (m_case.owner == Owner::NONE && hOwner != nullptr)
        Fail("box is owned by a window of class " + ClassOf(hOwner));
    if (m_case.owner == Owner::HOST_WINDOW) {
        std::vector<HWND> hostWindows = WindowsOf(m_hDesktop, m_process.dwProcessId, HOST_WINDOW_CLASS);
        // Exactly one such window must exist, or it would be unclear which one the owner has to
        // be. The size is tested first because front() needs a list that is not empty.
        if (hostWindows.size() != 1 || hOwner != hostWindows.front())
            Fail("box is not owned by the host's window with an empty title");
    }

    CheckFileWhileOpen();
}

// Needs a process that has ended: before that, the exit code is just the marker for a running
// process, and the files may be incomplete.
void CaseRun::CheckAfterExit()
{
    DWORD dwExitCode = 0;
    GetExitCodeProcess(m_process.hProcess, &dwExitCode);
    if (dwExitCode != m_case.dwExitCode)
        Fail("exit code " + Hex32(dwExitCode) + ", expected " + Hex32(m_case.dwExitCode));

    std::string sContent;
    // The directory case has a report for the box but can have no file, because the directory
    // occupies its name.
    const bool bExpectFile = m_case.szReport != nullptr && m_case.before != Before::DIRECTORY;
    if (m_case.before == Before::DIRECTORY) {
        if (!IsDirectory(m_sDump) || !DirectoryIsEmpty(m_sDump))
            Fail("the directory errordump.txt is gone or not empty");
    } else if (!bExpectFile) {
        if (Exists(m_sDump))
            Fail("errordump.txt was written");
    } else if (!ReadWholeFile(m_sDump, sContent)) {
        Fail("errordump.txt is missing");
    } else if (m_case.before == Before::OLD_LONGER_FILE && sContent.find("An older report") != std::string::npos) {
        // Tested before the start of the file, so that the message names the cause. It also finds
        // old lines left behind a correct new report, which FileStartsWithReport would not see as
        // it looks at the beginning alone.
        Fail("errordump.txt still holds bytes of the older report");
    } else if (!FileStartsWithReport(sContent, m_case.szReport)) {
        // The file is cut to the report's length so that the extended section does not fill the
        // message. If both sides of the difference read "(no such line)", the report itself
        // matched and what follows it is wrong.
        Fail("errordump.txt does not start with the report, one empty line and the extended section\n" +
             Diff(m_case.szReport, sContent.substr(0, strlen(m_case.szReport))));
    }

    // The program has ended, so this is its complete output, unlike the readings that CheckBox
    // takes while it runs.
    const std::string sOutput = Output();
    if (sOutput != m_case.szOutput)
        Fail("host double's output differs\n" + Diff(m_case.szOutput, sOutput));
    CheckCrashFiles();
}

// The section and the dump, for every case: also those without a report must have left no dump.
void CaseRun::CheckCrashFiles()
{
    CrashFiles files = {};
    // Asked first, because opening a directory as a file fails and the case would then look like
    // one without any report.
    if (IsDirectory(m_sDump))
        files.report = CrashFiles::Report::DIRECTORY;
    else if (ReadWholeFile(m_sDump, files.sReport))
        files.report = CrashFiles::Report::PLAIN_FILE;
    else
        files.report = CrashFiles::Report::NONE;
    // Whether the file could be read is kept beside its content, so that a missing dump and an
    // empty one remain distinguishable.
    files.bDump = ReadWholeFile(m_sMinidump, files.sDump);
    files.bCrashThread = ReadWholeFile(m_sCrashThread, files.sCrashThread);
    for (const std::string& sFailure : m_extended.Check(m_case.szName, files))
        Fail(sFailure);
}

// Compares whether a box came with whether the row has a report, and goes into the box's details
// just when both are so. The result is true when no check noted a failure.
bool CaseRun::Run()
{
    if (Prepare() && Start()) {
        HWND hBox = WaitForBoxOrExit();
        if (hBox != nullptr && m_case.szReport == nullptr) {
            // The box is not closed here, so as a rule the wait below runs into its timeout as
            // well, and the destructor then ends the process.
            Fail("a box opened, but none was expected");
        } else if (hBox == nullptr && m_case.szReport != nullptr) {
            Fail("no box opened");
        } else if (hBox != nullptr) {
            CheckBox(hBox);
            // The same message that the button sends when it is clicked: the low word is the
            // button's id, and a high word of zero means a click. Posting returns at once, so the
            // driver does not depend on how the program handles it.
            PostMessageA(hBox, WM_COMMAND, IDOK, 0);
        }
        // If the process is still there after EXIT_TIMEOUT_MS, the checks on exit code and files
        // are left out, as neither is final.
        if (WaitForSingleObject(m_process.hProcess, EXIT_TIMEOUT_MS) != WAIT_OBJECT_0)
            Fail("the process did not end");
        else
            CheckAfterExit();
    }

    printf("%s %s\n", m_failures.empty() ? "PASS" : "FAIL", m_case.szName);
    for (const std::string& sFailure : m_failures)
        printf("  %s\n", sFailure.c_str());
    return m_failures.empty();
}

// The demo's Wine prefix runs no other program, so the box of any process is the demo's.
int PressOk()
{
    // Looks once and does not wait, so the box must already be open. The first box with the right
    // caption gets the click; dialogs with another caption are passed over.
    for (HWND hBox : WindowsOf(GetThreadDesktop(GetCurrentThreadId()), ANY_PROCESS, BOX_CLASS)) {
        if (TextOf(hBox) == BOX_CAPTION) {
            PostMessageA(hBox, WM_COMMAND, IDOK, 0);
            return 0;
        }
    }
    printf("no crash box is open on this desktop\n");
    return 1;
}

// ---- The extended checks' facts ---------------------------------------------------------------

// The lines that the sections must hold, from the test binaries' files; each case that they name
// must be a case of the table, or its lines would never be checked.
bool LoadExtendedChecks(const std::string& sHostDouble, const std::string& sCrashDll, ExtendedChecks& extended)
{
    std::string sHostImage;
    std::string sCrashDllImage;
    std::string sError;
    // The second file is not tried when the first cannot be read, so the message names both paths
    // without saying which one failed.
    if (!ReadWholeFile(sHostDouble, sHostImage) || !ReadWholeFile(sCrashDll, sCrashDllImage)) {
        printf("FAIL could not read %s and %s\n", sHostDouble.c_str(), sCrashDll.c_str());
        return false;
    }
    if (!extended.Load(sHostImage, sCrashDllImage, sError)) {
        printf("FAIL %s\n", sError.c_str());
        return false;
    }
    // Goes on after the first unknown name, so that one run lists them all.
    bool bAllKnown = true;
    for (const std::string& sName : extended.CasesWithLines()) {
        // Searches the whole table rather than the chosen group, because the extended checks cover
        // the cases of all groups. Comparing a std::string with szName compares the text.
        if (std::none_of(std::begin(g_cases), std::end(g_cases), [&](const Case& c) { return sName == c.szName; })) {
            printf("FAIL section lines for %s, which is no case\n", sName.c_str());
            bAllKnown = false;
        }
    }
    return bAllKnown;
}

} // namespace

// The exit code is 0 when all cases of the group passed, 1 when one failed and 2 when nothing
// could be run: wrong arguments, unusable test binaries or an unknown group. With press-ok it is 0
// when a box was found and 1 otherwise.
int main(int argc, char** argv)
{
    // Without a buffer, each result appears as soon as its case ends and is not lost if the driver
    // itself is stopped.
    setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc == 2 && strcmp(argv[1], "press-ok") == 0)
        return PressOk();
    if (argc != 7) {
        printf("usage: %s HOST_DOUBLE NO_HOST_DOUBLE PRIVATE_SITE_DOUBLE CRASH_DLL PLUGIN GROUP\n       %s press-ok\n",
               argv[0], argv[0]);
        return 2;
    }
    char szCurrent[MAX_PATH];
    GetCurrentDirectoryA(sizeof szCurrent, szCurrent);
    // The crash DLL, argument 4, is not among the paths, since just the extended checks read it.
    // That is why the plugin comes from argument 5 although it fills the fourth field.
    const Paths paths = { WindowsPath(argv[1]), WindowsPath(argv[2]), WindowsPath(argv[3]), WindowsPath(argv[5]),
                          szCurrent };
    // The dot makes the group match as a whole word: "format" selects format.exponents, while
    // "form" selects nothing.
    const std::string sPrefix = std::string(argv[6]) + ".";
    ExtendedChecks extended;
    if (!LoadExtendedChecks(paths.sHost, WindowsPath(argv[4]), extended))
        return 2;

    int nPassed = 0;
    int nFailed = 0;
    for (const Case& c : g_cases) {
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix without scanning the rest of the name.
        if (std::string(c.szName).rfind(sPrefix, 0) != 0)
            continue;
        // The temporary CaseRun is destroyed as soon as the condition has been evaluated, so its
        // process and desktop are gone before the next case begins.
        if (CaseRun(c, paths, extended).Run())
            ++nPassed;
        else
            ++nFailed;
    }
    // A misspelt group would otherwise end with no failures and look like success.
    if (nPassed + nFailed == 0) {
        printf("no case in group %s\n", argv[6]);
        return 2;
    }
    printf("%d passed, %d failed\n", nPassed, nFailed);
    return nFailed == 0 ? 0 : 1;
}
