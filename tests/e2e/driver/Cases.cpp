// The driver's case table. A row names what differs from the defaults in Case (Cases.h). The
// expected texts are written out literally, as the user sees them; the macros of ReportTexts.h only
// name the heads that many rows share.
#include "Cases.h"

#include <iterator>
#include <vector>

#include "DumpRows.h"
#include "ReportTexts.h"
#include "ScriptRows.h"
#include "SiteRows.h"

namespace {

// Each row pairs a case's name with the literal text and exit code expected of its run, and
// AllCases copies these rows to the front of the full list. Designators must follow the order of
// the members in Case, and a member left out keeps its default. Neighbouring literals and macros
// join into one string, so a comma between two pieces would end the member early. Output lines end
// in \n, report lines in \r\n. In hook.counter_wrap the three expected commands count FFFE to
// FFFF, FFFF to 0000 and 0000 to 0001, so the wrap itself is part of the expected text.
const Case CASES[] = {
    { .szName = "crash.camera",
      .szOutput = LOADED_THEN_COMMAND("0001")
                  COMMAND("00A5", "0x00A8B5F0", "0001", "0002")
                  COMMAND("009A", "0x00A8B5F0", "0002", "0003"),
      .szReport = CAMERA_CRASH_HEAD
                  "Last Opcode: 009A in thread 'intro' (0xA8B5F0)\r\n"
                  "Opcode Param Dump\r\n"
                  "4 105 2488.5 -1666.75 13.25" },

    { .szName = "crash.no_command_yet",
      .szReport = CAMERA_CRASH_HEAD
                  "Last Opcode: 0000 in thread '' (0x0)\r\n" },

    { .szName = "crash.script_parsing",
      .szOutput = LOADED_THEN_COMMAND("0002"),
      .szReport = REPORT_OPENING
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
                  "ECX: 0x00A8B5F1\tEDX: 0x00000003\r\n"
                  "ESI: 0x00A8B5F0\tEDI: 0x00000004\r\n"
                  "EBP: 0x00EFFD10\tESP: 0x00EFFD00\r\n"
                  "\r\n"
                  "Last Opcode: 0002 in thread 'main' (0xA8B5F0)\r\n"
                  "Opcode Param Dump\r\n"
                  "7" },

    { .szName = "crash.inexistent_opcode",
      .szOutput = LOADED_THEN_COMMAND("0A8C"),
      .szReport = REPORT_OPENING
                  "Error: Inexistant opcode used in 0A8C-0AEF range. Tried to use NUVA without it installed?\r\n"
                  "\r\n"
                  "Assembly Info:\r\n"
                  "\r\n"
                  "Exception At Address: 0x0000FFFF\r\n"
                  "Exception Code: 0xc0000005 (EXCEPTION_ACCESS_VIOLATION)\r\n"
                  "\r\n"
                  "Registers:\r\n"
                  "EAX: 0x00000A8C\tEBX: 0x00000000\r\n"
                  "ECX: 0x00A8B5F0\tEDX: 0x0000FFFF\r\n"
                  "ESI: 0x00A8B5F0\tEDI: 0x00000000\r\n"
                  "EBP: 0x00EFFD10\tESP: 0x00EFFD00\r\n"
                  "\r\n"
                  "Last Opcode: 0A8C in thread 'nuva' (0xA8B5F0)\r\n" },

    { .szName = "crash.illegal_instruction",
      .szOutput = LOADED_THEN_COMMAND("00A5"),
      .szReport = REPORT_OPENING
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
                  "ESI: 0x00000000\tEDI: 0x00A8B5F0\r\n"
                  "EBP: 0x00EFFE00\tESP: 0x00EFFDF0\r\n"
                  "\r\n"
                  "Last Opcode: 00A5 in thread 'carshop' (0xA8B5F0)\r\n"
                  "Opcode Param Dump\r\n"
                  "0 0 0 0",
      .dwExitCode = 0xC000001D },

    { .szName = "crash.divide_by_zero",
      .szOutput = LOADED_THEN_COMMAND("00A6"),
      .szReport = REPORT_OPENING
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
                  "Last Opcode: 00A6 in thread 'garage' (0xA8B5F0)\r\n"
                  "Opcode Param Dump\r\n"
                  "-1",
      .dwExitCode = 0xC0000094 },

    // INTO is a trap: the crash address is the instruction after it.
    { .szName = "crash.overflow_trap",
      .szOutput = LOADED_THEN_COMMAND("00A7"),
      .szReport = REPORT_OPENING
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
                  "Last Opcode: 00A7 in thread 'heli' (0xA8B5F0)\r\n"
                  "Opcode Param Dump\r\n"
                  "3 0.5 -2 100",
      .dwExitCode = 0xC0000095 },

    // A breakpoint is reported at the INT3 itself, and its code has no name of its own.
    { .szName = "crash.breakpoint",
      .szOutput = LOADED_THEN_COMMAND("0001"),
      .szReport = REPORT_OPENING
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
                  "Last Opcode: 0001 in thread 'wanted' (0xA8B5F0)\r\n",
      .dwExitCode = 0x80000003 },

    { .szName = "hook.name_3",
      .szOutput = LOADED_THEN_COMMAND("0001"),
      .szReport = UNKNOWN_CRASH_HEAD
                  "Last Opcode: 0001 in thread 'abc' (0xA8B5F0)\r\n" },

    { .szName = "hook.name_8",
      .szOutput = LOADED_THEN_COMMAND("0001"),
      .szReport = UNKNOWN_CRASH_HEAD
                  "Last Opcode: 0001 in thread 'abcdefgh' (0xA8B5F0)\r\n" },

    { .szName = "hook.name_empty",
      .szOutput = LOADED_THEN_COMMAND("0001"),
      .szReport = UNKNOWN_CRASH_HEAD
                  "Last Opcode: 0001 in thread '' (0xA8B5F0)\r\n" },

    { .szName = "hook.shorter_name_after_longer",
      .szOutput = LOADED_THEN_COMMAND("0001")
                  COMMAND("0001", "0x00A8B5F0", "0001", "0002"),
      .szReport = UNKNOWN_CRASH_HEAD
                  "Last Opcode: 0001 in thread 'xy' (0xA8B5F0)\r\n" },

    { .szName = "hook.two_threads",
      .szOutput = LOADED_THEN_COMMAND("0002")
                  COMMAND("00A6", "0x00A8B6D0", "0001", "0002"),
      .szReport = UNKNOWN_CRASH_HEAD
                  "Last Opcode: 00A6 in thread 'second' (0xA8B6D0)\r\n"
                  "Opcode Param Dump\r\n"
                  "-1" },

    // 0x80A5 is not 0x00A5: no dump.
    { .szName = "hook.opcode_top_bit",
      .szOutput = LOADED_THEN_COMMAND("80A5"),
      .szReport = UNKNOWN_CRASH_HEAD
                  "Last Opcode: 80A5 in thread 'topbit' (0xA8B5F0)\r\n" },

    { .szName = "hook.counter_wrap",
      .szOutput = "PASS plugin loaded\n"
                  COMMAND("0001", "0x00A8B5F0", "FFFE", "FFFF")
                  COMMAND("0001", "0x00A8B5F0", "FFFF", "0000")
                  COMMAND("0003", "0x00A8B5F0", "0000", "0001"),
      .szReport = UNKNOWN_CRASH_HEAD
                  "Last Opcode: 0003 in thread 'count' (0xA8B5F0)\r\n" },

    { .szName = "startup.patch",
      .szOutput = "PASS site holds the game's bytes before loading\n"
                  "PASS plugin loaded\n"
                  PATCH_CHECKS
                  "PASS site page protection is 0x20 again\n"
                  COMMAND("0001", "0x00A8B5F0", "0000", "0001"),
      .szReport = UNKNOWN_CRASH_HEAD
                  "Last Opcode: 0001 in thread 'start' (0xA8B5F0)\r\n" },

    { .szName = "startup.read_only_site",
      .szOutput = "PASS plugin loaded\n"
                  PATCH_CHECKS
                  "PASS site page protection is 0x02 again\n",
      .dwExitCode = 0 },

    { .szName = "startup.relocated",
      .szOutput = "PASS the plugin's preferred base is taken before loading\n"
                  "PASS plugin loaded\n"
                  "PASS plugin loaded away from its preferred base\n"
                  PATCH_CHECKS
                  "PASS top-level filter replaced by one in the plugin's image\n"
                  COMMAND("0001", "0x00A8B5F0", "0000", "0001"),
      .szReport = UNKNOWN_CRASH_HEAD
                  "Last Opcode: 0001 in thread 'moved' (0xA8B5F0)\r\n" },

    { .szName = "startup.previous_filter",
      .szOutput = "PASS plugin loaded\n"
                  "PASS top-level filter replaced by one in the plugin's image\n"
                  COMMAND("0001", "0x00A8B5F0", "0000", "0001"),
      .szReport = UNKNOWN_CRASH_HEAD
                  "Last Opcode: 0001 in thread 'filter' (0xA8B5F0)\r\n" },

    { .szName = "startup.other_reasons",
      .szOutput = "PASS plugin loaded\n"
                  "PASS reason 0 returned TRUE, site and filter untouched\n"
                  "PASS reason 2 returned TRUE, site and filter untouched\n"
                  "PASS reason 3 returned TRUE, site and filter untouched\n"
                  "PASS a thread's start and end left site and filter untouched\n",
      .dwExitCode = 0 },

    { .szName = "delivery.old_longer_file",
      .before = Before::OLD_LONGER_FILE,
      .szOutput = DELIVERY_OUTPUT,
      .szReport = DELIVERY_REPORT },

    { .szName = "delivery.file_is_directory",
      .before = Before::DIRECTORY,
      .szOutput = DELIVERY_OUTPUT,
      .szReport = DELIVERY_REPORT,
      .saved = Saved::TEMP_FOLDER },

    // On a desktop of its own the host double has no window before the crash, nor has any other.
    { .szName = "delivery.no_empty_titled_window",
      .owner = Owner::NONE,
      .szOutput = DELIVERY_OUTPUT,
      .szReport = DELIVERY_REPORT },

    { .szName = "delivery.owner_window",
      .owner = Owner::HOST_WINDOW,
      .szOutput = "PASS window with an empty title opened\n" DELIVERY_OUTPUT,
      .szReport = DELIVERY_REPORT },

    { .szName = "mend.no_host_memory",
      .program = Program::NO_HOST,
      .szOutput = "PASS nothing mapped at the script-command site\n"
                  "PASS plugin loaded\n"
                  "PASS still nothing mapped at the script-command site\n",
      .szReport = NO_HOST_REPORT },

    // The process's own memory at the site, which the plugin must not write into.
    { .szName = "mend.site_in_private_memory",
      .program = Program::PRIVATE_SITE,
      .szOutput = "PASS the script-command site is committed private memory\n"
                  "PASS plugin loaded\n"
                  "PASS the site's 7 bytes and their protection unchanged\n",
      .szReport = NO_HOST_REPORT },

    { .szName = "mend.unload",
      .szOutput = "PASS plugin loaded\n"
                  "PASS plugin still loaded after 3 FreeLibrary calls\n"
                  COMMAND("0001", "0x00A8B5F0", "0000", "0001")
                  COMMAND("0003", "0x00A8B5F0", "0001", "0002"),
      .szReport = UNKNOWN_CRASH_HEAD
                  "Last Opcode: 0003 in thread 'unload' (0xA8B5F0)\r\n" },

    // The second thread's illegal instruction shows no box, writes no file and sets no exit code.
    { .szName = "mend.second_thread",
      .bSecondCrash = true,
      .szOutput = LOADED_THEN_COMMAND("0001")
                  "second thread crashes while the box is open\n",
      .szReport = CAMERA_CRASH_HEAD
                  "Last Opcode: 0001 in thread 'intro' (0xA8B5F0)\r\n" },

    // The dump of 0x0002 would read a locked slot: the filter reads it checked, the dump line says
    // that it could not be read, and the process ends with the illegal instruction's code.
    { .szName = "mend.fault_in_filter",
      .szOutput = LOADED_THEN_COMMAND("0002"),
      .szReport = REPORT_OPENING
                  "Error: Error writing result to return variable while parsing a math opcode.\r\n"
                  "Recommendation: Ensure the last opcode parsed uses a correct return variable.\r\n"
                  "\r\n"
                  "Assembly Info:\r\n"
                  "\r\n"
                  "Exception At Address: 0x00465F3F\r\n"
                  "Exception Code: 0xc000001d (EXCEPTION_ILLEGAL_INSTRUCTION)\r\n"
                  "\r\n"
                  "Registers:\r\n"
                  "EAX: 0x00000000\tEBX: 0x00000000\r\n"
                  "ECX: 0x00000000\tEDX: 0x00000000\r\n"
                  "ESI: 0x00A8B5F0\tEDI: 0x00000000\r\n"
                  "EBP: 0x00EFFE00\tESP: 0x00EFFDF0\r\n"
                  "\r\n"
                  "Last Opcode: 0002 in thread 'locked' (0xA8B5F0)\r\n"
                  "Opcode Param Dump\r\n"
                  "(the parameter slots at 0x00A43C78 could not be read)",
      .dwExitCode = 0xC000001D },

    { .szName = "mend.no_heap",
      .szOutput = "PASS plugin loaded\n"
                  "PASS the plugin imports no heap allocation\n"
                  COMMAND("0001", "0x00A8B5F0", "0000", "0001"),
      .szReport = CAMERA_CRASH_HEAD
                  "Last Opcode: 0001 in thread 'noheap' (0xA8B5F0)\r\n" },

    // msvcrt would write 1e+010, 1e-005 and 1.#INF.
    { .szName = "format.exponents",
      .szOutput = LOADED_THEN_COMMAND("009A"),
      .szReport = UNKNOWN_CRASH_HEAD
                  "Last Opcode: 009A in thread 'format' (0xA8B5F0)\r\n"
                  "Opcode Param Dump\r\n"
                  "7 -8 1e+10 1e-05 inf" },

    // msvcrt would write -1.#INF, 1.#QNAN and 1.23457e+008.
    { .szName = "format.special_values",
      .szOutput = LOADED_THEN_COMMAND("00A7"),
      .szReport = UNKNOWN_CRASH_HEAD
                  "Last Opcode: 00A7 in thread 'format' (0xA8B5F0)\r\n"
                  "Opcode Param Dump\r\n"
                  "-2147483648 -inf nan 1.23457e+08" },

    { .szName = "format.plain_values",
      .szOutput = LOADED_THEN_COMMAND("00A5"),
      .szReport = UNKNOWN_CRASH_HEAD
                  "Last Opcode: 00A5 in thread 'format' (0xA8B5F0)\r\n"
                  "Opcode Param Dump\r\n"
                  "0 0.0001 100000 1e+06" },

    // A fault inside a second DLL, called from the game's code: the DLL's instruction after its nop.
    { .szName = "extended.dll_fault",
      .szOutput = LOADED_THEN_COMMAND("0001")
                  "PASS crash DLL loaded at its base\n",
      .szReport = UNKNOWN_CRASH_AT("0x30001001", "0x00EFFDFC")
                  "Last Opcode: 0001 in thread 'plugin' (0xA8B5F0)\r\n" },

    { .szName = "extended.private_memory",
      .szReport = UNKNOWN_ERROR_AT("0x06000000")
                  "EAX: 0x00000001\tEBX: 0x00000002\r\n"
                  "ECX: 0x00000003\tEDX: 0x00000004\r\n"
                  "ESI: 0x00000005\tEDI: 0x00000006\r\n"
                  "EBP: 0x00EFFF00\tESP: 0x00EFFE00\r\n"
                  "\r\n"
                  "Last Opcode: 0000 in thread '' (0x0)\r\n" },

    { .szName = "extended.other_build",
      .szOutput = "PASS plugin loaded\n"
                  "PASS site holds another build's bytes, unchanged\n",
      .szReport = UNKNOWN_CRASH_HEAD
                  "Last Opcode: 0000 in thread '' (0x0)\r\n" },

    { .szName = "extended.short_stack",
      .szOutput = LOADED_THEN_COMMAND("0001"),
      .szReport = UNKNOWN_CRASH_HEAD
                  "Last Opcode: 0001 in thread 'deep' (0xA8B5F0)\r\n" },

    { .szName = "extended.esp_unreadable",
      .szReport = UNKNOWN_CRASH_AT("0x00401234", "0x00E00000")
                  "Last Opcode: 0000 in thread '' (0x0)\r\n" },

    { .szName = "extended.stack_cut",
      .szReport = UNKNOWN_CRASH_AT("0x00401234", "0x00DFFFC0")
                  "Last Opcode: 0000 in thread '' (0x0)\r\n" },

    // The section's detail (DetailCases.cpp): access violations of each kind, C++ throws,
    // patched game code and the likely culprit, registers and memory. Nothing ran a command.
    { .szName = "detail.read_null",
      .szReport = UNKNOWN_CRASH_HEAD
                  "Last Opcode: 0000 in thread '' (0x0)\r\n" },

    { .szName = "detail.write_module",
      .szOutput = "PASS crash DLL loaded at its base\n"
                  "PASS plugin loaded\n",
      .szReport = UNKNOWN_CRASH_HEAD
                  "Last Opcode: 0000 in thread '' (0x0)\r\n" },

    { .szName = "detail.execute_data",
      .szReport = UNKNOWN_ERROR_AT("0x06100000")
                  "EAX: 0x06100000\tEBX: 0x22222222\r\n"
                  "ECX: 0x33333333\tEDX: 0x44444444\r\n"
                  "ESI: 0x55555555\tEDI: 0x66666666\r\n"
                  "EBP: 0x00EFFF00\tESP: 0x00EFFEF0\r\n"
                  "\r\n"
                  "Last Opcode: 0000 in thread '' (0x0)\r\n" },

    // The call pushed its return address: ESP is 4 lower.
    { .szName = "detail.call_null",
      .szReport = UNKNOWN_ERROR_AT("0x00000000")
                  "EAX: 0x00000000\tEBX: 0x22222222\r\n"
                  "ECX: 0x33333333\tEDX: 0x44444444\r\n"
                  "ESI: 0x55555555\tEDI: 0x66666666\r\n"
                  "EBP: 0x00EFFF00\tESP: 0x00EFFEEC\r\n"
                  "\r\n"
                  "Last Opcode: 0000 in thread '' (0x0)\r\n" },

    { .szName = "detail.cxx_throw",
      .szReport = CXX_THROW_REPORT,
      .dwExitCode = 0xE06D7363 },

    { .szName = "detail.cxx_unreadable",
      .szReport = CXX_THROW_REPORT,
      .dwExitCode = 0xE06D7363 },

    // The game's hooked code called the crash DLL, whose instruction after its nop faults.
    { .szName = "detail.hooked_call",
      .szOutput = "PASS plugin loaded\n"
                  "PASS crash DLL loaded at its base\n",
      .szReport = UNKNOWN_CRASH_AT("0x30001001", "0x00EFFDFC")
                  "Last Opcode: 0000 in thread '' (0x0)\r\n" },

    // HostPatchedFault in the host double's .hostcode section.
    { .szName = "detail.patched_fault",
      .szOutput = "PASS plugin loaded\n"
                  "PASS crash DLL loaded at its base\n",
      .szReport = UNKNOWN_CRASH_AT("0x00B0000E", "0x00EFFEF0")
                  "Last Opcode: 0000 in thread '' (0x0)\r\n" },

    { .szName = "detail.system_below_plugin",
      .szOutput = "PASS plugin loaded\n"
                  "PASS crash DLL loaded at its base\n"
                  "PASS the plugin's return address follows its call\n",
      .szReport = UNKNOWN_CRASH_HEAD
                  "Last Opcode: 0000 in thread '' (0x0)\r\n" },

    { .szName = "detail.registers",
      .szOutput = "PASS plugin loaded\n"
                  "PASS crash DLL loaded at its base\n",
      .szReport = UNKNOWN_ERROR_AT("0x00401234")
                  "EAX: 0x30001000\tEBX: 0x00401000\r\n"
                  "ECX: 0x33333333\tEDX: 0x44444444\r\n"
                  "ESI: 0x55555555\tEDI: 0x30000010\r\n"
                  "EBP: 0x00EFFF00\tESP: 0x00EFFEF0\r\n"
                  "\r\n"
                  "Last Opcode: 0000 in thread '' (0x0)\r\n" },

    { .szName = "detail.host_functions",
      .szReport = UNKNOWN_ERROR_AT("0x004087E3")
                  "EAX: 0x11111111\tEBX: 0x00571B70\r\n"
                  "ECX: 0x33333333\tEDX: 0x44444444\r\n"
                  "ESI: 0x55555555\tEDI: 0x66666666\r\n"
                  "EBP: 0x00EFFF00\tESP: 0x00EFFEF0\r\n"
                  "\r\n"
                  "Last Opcode: 0000 in thread '' (0x0)\r\n" },

    { .szName = "detail.pdb_symbols",
      .szOutput = "PASS plugin loaded\n"
                  "PASS the PDB DLL's function lies after its export\n",
      .szReport = UNKNOWN_ERROR_AT("0x31001010")
                  "EAX: 0x11111111\tEBX: 0x22222222\r\n"
                  "ECX: 0x00000000\tEDX: 0x44444444\r\n"
                  "ESI: 0x55555555\tEDI: 0x66666666\r\n"
                  "EBP: 0x00EFFF00\tESP: 0x00EFFEF0\r\n"
                  "\r\n"
                  "Last Opcode: 0000 in thread '' (0x0)\r\n" },

    { .szName = "detail.unloaded_code",
      .szOutput = "PASS plugin loaded\n"
                  "PASS the PDB DLL's code is gone\n",
      .szReport = UNKNOWN_ERROR_AT("0x31001010")
                  "EAX: 0x11111111\tEBX: 0x22222222\r\n"
                  "ECX: 0x33333333\tEDX: 0x44444444\r\n"
                  "ESI: 0x55555555\tEDI: 0x66666666\r\n"
                  "EBP: 0x00EFFF00\tESP: 0x00EFFEF0\r\n"
                  "\r\n"
                  "Last Opcode: 0000 in thread '' (0x0)\r\n" },

    { .szName = "detail.broken_pdbs",
      .szReport = UNKNOWN_ERROR_AT("0x34001010")
                  "EAX: 0x11111111\tEBX: 0x22222222\r\n"
                  "ECX: 0x00000000\tEDX: 0x44444444\r\n"
                  "ESI: 0x55555555\tEDI: 0x66666666\r\n"
                  "EBP: 0x00EFFF00\tESP: 0x00EFFEF0\r\n"
                  "\r\n"
                  "Last Opcode: 0000 in thread '' (0x0)\r\n" },

    { .szName = "detail.memory",
      .szReport = UNKNOWN_CRASH_HEAD
                  "Last Opcode: 0000 in thread '' (0x0)\r\n" },

    // Run with dbghelp.dll made unloadable: the box and the file as always, no dump.
    { .szName = "nodump.plain_crash",
      .szOutput = LOADED_THEN_COMMAND("0001"),
      .szReport = UNKNOWN_CRASH_HEAD
                  "Last Opcode: 0001 in thread 'nodump' (0xA8B5F0)\r\n" },
};

} // namespace

// Joins the rows above with those of the other topics on the first call and hands out a view of
// that one list on every call. Building inside the function, and not in a namespace-scope
// variable, keeps the list out of the unspecified order in which different source files initialise
// their globals, as long as no such initialiser calls it. The language runs the initialiser of a
// local static once, even if several threads arrive together; if it throws, the next call tries
// again.
std::span<const Case> AllCases()
{
    // This table's rows, then those of the topics that keep theirs in files of their own.
    static const std::vector<Case> all = [] {
        // Starts with copies of this file's rows, so they come first and in the order written
        // above. The iterator pair has to stay in parentheses: with braces the compiler would
        // first try to read the two pointers as a list of elements. The copies are separate
        // objects from CASES, so the address of a row in the returned list is not its address in
        // the table. The literals named in the rows have static storage and outlive both.
        std::vector<Case> rows(std::begin(CASES), std::end(CASES));
        // The order of the calls in this list is the order of the topics in the result, and a
        // topic's own rows keep their order within it. A new topic kept in its own file must be
        // added here, or its rows will not be in what AllCases returns. For the braced list to
        // compile, all the functions must return the same type, since one element type is deduced
        // for it. Only the spans are held in the list; the rows are copied by the insert, so the
        // storage behind each span must last until then. An empty span adds nothing, and rows with
        // equal names are both kept.
        for (std::span<const Case> topic : { ScriptRows(), SiteRows(), DumpRows(), CrashPathRows(), ChangingMemoryRows(),
                                                  FreezeRows() })
            rows.insert(rows.end(), topic.begin(), topic.end());
        // The local vector is moved or built in place into the static, so the rows are not copied
        // a second time. Growth during the inserts may have moved the rows in memory several
        // times, which does no harm because no pointer or reference to one has left the lambda
        // yet. After this the list is const and its rows stay where they are.
        return rows;
    }();
    // The vector converts to a span, which is a pointer and a length and owns nothing. It stays
    // valid after the return only because the vector is static; with an ordinary local the caller
    // would be left with a dangling view. The fixed addresses matter beyond the caller's loop:
    // CaseRun keeps its case as a reference, so a row taken from this span must outlive the run
    // that uses it, and it does until the statics are destroyed at exit.
    return all;
}
