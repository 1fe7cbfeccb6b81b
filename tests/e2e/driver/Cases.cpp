// The driver's case table. The expected texts are written out literally, as the user sees them;
// the macros only name the heads that many cases share.
#include "Cases.h"

namespace {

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

#define COMMAND(opcode, thread, before, after) \
    "PASS command " opcode " in " thread ": EBX ESI EDI EBP ESP kept, back at +7, counter " before " -> " after "\n"

#define PATCH_CHECKS                                   \
    "PASS site holds mov eax, hook; call eax\n"        \
    "PASS hook address lies in the plugin's image\n"   \
    "PASS hook address is executable code\n"           \
    "PASS the game's code after the site is untouched\n"

#define DELIVERY_REPORT UNKNOWN_CRASH_HEAD "Last Opcode: 0001 in thread 'deliver' (0xA8B5C0)\r\n"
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

const Case CASES[] = {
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

} // namespace

std::span<const Case> AllCases()
{
    return CASES;
}
