#include "DumpRows.h"

#include <string>

#include "ReportTexts.h"
#include "Text.h"

namespace {

constexpr uint32_t CALL_RETURN = 0x00490005;   // after the host double's call at 0x00490000
constexpr uint32_t FRAMES_KEPT = 32;
constexpr const char* SITE_NOT_WRITABLE =
    "  Script site:    66 FF 05 F4 47 A4 00, the original bytes: no hook, not writable at load: no command recorded";
constexpr const char* SITE_NOT_IN_EXECUTABLE =
    "  Script site:    not code of the executable at load, or unreadable: left untouched";

#define UNKNOWN_CRASH_NO_COMMAND UNKNOWN_CRASH_HEAD "Last Opcode: 0000 in thread '' (0x0)\r\n"
#define CRASH_DLL_COPY_OUTPUT(longer) \
    LOADED_THEN_COMMAND("0001") "PASS the copy of the crash DLL loaded, from a path " longer " than MAX_PATH\n"

const Case ROWS[] = {
    // msvcrt's own rounding would give 2488.13 12345.3 100001.
    { .szName = "format.ties",
      .szOutput = LOADED_THEN_COMMAND("009A"),
      .szReport = UNKNOWN_CRASH_HEAD
                  "Last Opcode: 009A in thread 'ties' (0xA8B5F0)\r\n"
                  "Opcode Param Dump\r\n"
                  "4 105 2488.12 12345.2 100000" },

    // msvcrt would give -0.000976563 1.23457e+006 1e+007 (the last one the same digits, by luck).
    { .szName = "format.ties_exponents",
      .szOutput = LOADED_THEN_COMMAND("00A7"),
      .szReport = UNKNOWN_CRASH_HEAD
                  "Last Opcode: 00A7 in thread 'ties' (0xA8B5F0)\r\n"
                  "Opcode Param Dump\r\n"
                  "3 -0.000976562 1.23456e+06 1e+07" },

    // The writer refuses the two richest types; the third, full memory information alone, is written.
    { .szName = "dump.richer_types_refused",
      .szOutput = "PASS plugin loaded\n"
                  "PASS the plugin's dump writer refuses every type but 0x00000800 from now on\n"
                  "MiniDumpWriteDump refused type 0x00001864\n"
                  "MiniDumpWriteDump refused type 0x00001824\n"
                  "MiniDumpWriteDump accepted type 0x00000800\n",
      .szReport = UNKNOWN_CRASH_NO_COMMAND },

    // The same, and each refused type left bytes in the file, more than the accepted dump takes: the
    // file ends where the accepted dump ends (the dump checks look for the bytes left).
    { .szName = "dump.refused_left_bytes",
      .szOutput = "PASS plugin loaded\n"
                  "PASS the plugin's dump writer refuses every type but 0x00000800 from now on\n"
                  "MiniDumpWriteDump wrote 4194304 bytes before it gave up\n"
                  "MiniDumpWriteDump refused type 0x00001864\n"
                  "MiniDumpWriteDump wrote 4194304 bytes before it gave up\n"
                  "MiniDumpWriteDump refused type 0x00001824\n"
                  "MiniDumpWriteDump accepted type 0x00000800\n",
      .szReport = UNKNOWN_CRASH_NO_COMMAND },

    // The writer faults inside itself on the dump thread once it has begun the file: no dump, the
    // note says why, and the end comes soon after OK, not after the wait for a dump.
    { .szName = "dump.writer_faults",
      .szOutput = "PASS plugin loaded\n"
                  "PASS the plugin's dump writer faults from now on\n",
      .szReport = UNKNOWN_CRASH_NO_COMMAND,
      .dump = Dump::NONE },

    // Two threads stay at instructions 0x100 apart: the writer's copies around them touch (the
    // dump checks look for both).
    { .szName = "dump.adjacent_ranges",
      .szOutput = "PASS plugin loaded\n"
                  "PASS two threads stay at 0x00492000 and 0x00492100\n",
      .szReport = UNKNOWN_CRASH_NO_COMMAND },

    { .szName = "extended.frame_limit", .szReport = UNKNOWN_CRASH_NO_COMMAND },

    { .szName = "extended.scan_bound",
      .szReport = UNKNOWN_CRASH_AT("0x00401234", "0x00D00000")
                  "Last Opcode: 0000 in thread '' (0x0)\r\n" },

    { .szName = "extended.non_ascii_path",
      .szOutput = CRASH_DLL_COPY_OUTPUT("no longer"),
      .szReport = UNKNOWN_CRASH_AT("0x30001001", "0x00EFFDFC")
                  "Last Opcode: 0001 in thread 'paths' (0xA8B5F0)\r\n" },

    { .szName = "extended.long_path",
      .szOutput = CRASH_DLL_COPY_OUTPUT("longer"),
      .szReport = UNKNOWN_CRASH_AT("0x30001001", "0x00EFFDFC")
                  "Last Opcode: 0001 in thread 'paths' (0xA8B5F0)\r\n" },

    // Run with TZ set to a zone east of UTC (see CMakeLists.txt).
    { .szName = "zone.offset_sign",
      .szOutput = LOADED_THEN_COMMAND("0001"),
      .szReport = UNKNOWN_CRASH_HEAD
                  "Last Opcode: 0001 in thread 'zone' (0xA8B5F0)\r\n" },

    // Without the patch, the hook never runs: no command is recorded.
    { .szName = "startup.protect_refused",
      .szOutput = "PASS VirtualProtect refuses the script-command site from now on\n"
                  "PASS plugin loaded\n"
                  "PASS the site still holds the game's bytes\n"
                  "PASS site page protection is 0x20 again\n",
      .szReport = UNKNOWN_CRASH_NO_COMMAND },

    // The same, for a site in the image of another module than the executable.
    { .szName = "startup.site_in_other_module",
      .szOutput = "PASS the executable is kernel32.dll from now on\n"
                  "PASS plugin loaded\n"
                  "PASS the site still holds the game's bytes\n"
                  "PASS site page protection is 0x20 again\n",
      .szReport = UNKNOWN_CRASH_NO_COMMAND },
};

} // namespace

std::span<const Case> DumpRows()
{
    return ROWS;
}

std::vector<ExtendedChecks::Expectation> DumpRowExpectations(const PeFacts& host, const PeFacts& dll)
{
    // 32 frames in the words from ESP 0x00EFFEF0 up, where 40 lie, and the dump of those words.
    ExtendedChecks::Expectation frameLimit = { "extended.frame_limit", {}, { "Stack dump \\(256 bytes from ESP\\)" }, false };
    // 0x0048EAA0 CRunningScript::ProcessCommands1400To1499 in the game's table of functions.
    const std::string sReturn = Format("0x%08X  scmcrash_host_double.exe+0x%X CRunningScript::ProcessCommands1400To1499+0x1565",
                                       CALL_RETURN, CALL_RETURN - host.dwImageBase);
    for (uint32_t i = 0; i < FRAMES_KEPT; ++i)
        frameLimit.lines.push_back(Format("  0x%08X  %s", 0x00EFFEF0 + 4 * i, sReturn.c_str()));
    frameLimit.lines.push_back("  Scanned:        0x00EFFEF0 to 0x00EFFF70, stopped at the limit of 32 frames");
    for (uint32_t i = 0; i < 16; ++i)
        frameLimit.run.push_back(Format("  0x%08X:", 0x00EFFEF0 + 16 * i) +
                                 (i < 10 ? std::string(" 00490005 00490005 00490005 00490005")
                                         : std::string("( [0-9A-F]{8}){4}")));
    frameLimit.run.push_back("");   // the dump's end: all 256 bytes, and no line that says the rest was unreadable

    const std::string sCopyName = "модули ü\\crash_ß_日本.dll";
    return {
        frameLimit,
        { "extended.scan_bound",
          { Format("  0x00DC0000  %s", sReturn.c_str()),
            "  Scanned:        0x00D00000 to 0x00E00000, 1 frame; stopped at the scan's bound of 1024 KiB" },
          {}, false },
        { "extended.non_ascii_path",
          { "Fault address:    0x30001001, " + sCopyName + "+0x1001 crash_ß_日本.dll!CrashInDll+0x1",
            Format("  0x%08X  0x%08X  other   ", dll.dwImageBase, dll.dwImageSize) + sCopyName },
          {}, false },
        // C:\long\ and three folders of 100 letters: the name is cut in the middle folder with a
        // visible mark; its start, with the first folder, and its end, with the last, stay.
        { "extended.long_path", {},
          { Format("  0x%08X  0x%08X  other   ", dll.dwImageBase, dll.dwImageSize) +
            "C:\\\\long\\\\a{100}\\\\a+\\[\\.\\.\\.\\]a+\\\\a{100}\\\\crash\\.dll" },
          false },
        { "zone.offset_sign", {},
          { "Crash time:       [0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\+05:30" }, false },
        // The writer faults on the dump thread: the note says so, and no file is left (the row).
        { "dump.writer_faults",
          { "Minidump:         none: dbghelp.dll faulted while it wrote errordump.dmp (exception 0xC0000005); the "
            "unfinished file was removed" },
          {}, false },
        { "startup.protect_refused", { SITE_NOT_WRITABLE }, {}, false },
        { "startup.site_in_other_module", { SITE_NOT_IN_EXECUTABLE }, {}, false },
    };
}
