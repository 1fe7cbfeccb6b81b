/*
 * Holds what the double must print, report and exit with in each case where another module hooks,
 * replaces or restores the script site, and what the crash section must say about it. SiteRows
 * hands out the table, SiteRowExpectations gives lines and patterns under the same case names, and
 * SiteTimeFailures compares one time in a section with the time that the double noted. The texts
 * are joined from macros by adjacent string literals, so a piece without its closing \n would run
 * two lines into one. The functions only read constants that are set up at program start, so they
 * belong after main has begun.
 */
#include "SiteRows.h"

#include <cstdlib>
#include <regex>

#include "ReportTexts.h"
#include "Text.h"

namespace {

// The case whose double notes when it put the game's bytes back (site-time.txt). The keeper looks
// at the site twice a second, a loaded machine delays a look by up to a second more; the double
// waits seconds more before its crash, so a time taken at a later look lies outside.
constexpr const char* SITE_TIME_CASE = "site.put_back";
// The 500 ms between two looks and the 1000 ms of possible delay add up to 1500. A larger value
// would also let through the time of a later look; a smaller one would fail the case on a slow
// machine.
constexpr unsigned long long KEEPER_SEES_WITHIN_MS = 1500;

// The mod (ModDll.cpp) and the plugin load where the loader puts them: their addresses are patterns.
#define BYTE_PATTERN "[0-9A-F]{2}"
// Stands for the part of an instruction that changes with the load address: the distance behind E8
// or E9, the value behind B8. It has no space at either end, so the text around it must bring its
// own: "E9 " FOUR_BYTES " A4 00" matches E9 10 32 54 76 A4 00.
#define FOUR_BYTES BYTE_PATTERN " " BYTE_PATTERN " " BYTE_PATTERN " " BYTE_PATTERN
// The doubled backslashes leave \. and \+ in the pattern, so the dot and the plus match only
// themselves. The address has exactly eight digits, the offset as many as it needs: 0x10001234,
// scmcrash_mod_dll.dll+0x1234 matches.
#define IN_MOD "0x[0-9A-F]{8}, scmcrash_mod_dll\\.dll\\+0x[0-9A-F]+"
// Kept apart from IN_MOD so that a line which names the wrong one of the two modules fails:
// neither pattern matches the other's file name.
#define IN_MOD2 "0x[0-9A-F]{8}, scmcrash_mod2_dll\\.dll\\+0x[0-9A-F]+"
// Matches times below ten seconds only: 0:00:04.250 fits, 0:00:12.000 does not. A double that is
// made to wait longer before its hook or its crash needs a wider pattern here and in the lines
// below that spell the time out themselves.
#define SINCE_TIME "0:00:0[0-9]\\.[0-9]{3} after the start \\(h:mm:ss\\)"

// The commands of 'intro' after the runner stopped (SiteCases.cpp), the fourth faulting in the mod.
#define COMMANDS_THROUGH_MOD                                                                                     \
    "PASS site holds the mod's mov ecx, esi; call, aimed into the plugin\n"                                      \
    COMMAND("0101", "0x00A8B5F0", "0000", "0001")                                                                \
    COMMAND("0102", "0x00A8B5F0", "0001", "0002")                                                                \
    COMMAND("0103", "0x00A8B5F0", "0002", "0003")                                                                \
    "PASS the mod's function ran for each of them with the thread's record\n"

// The argument must be a string literal, as it is joined to the texts beside it. A mod that hooked
// before the plugin loaded sees every command of the runner ("ran once per command"); one that
// came later sees those "after its hook". The site + 7 is the end of the site: two bytes of mov
// ecx, esi and five of the call.
#define RUNNER_CHECKS(calls)                                                                                     \
    "PASS a second thread's commands advanced the counter once each\n"                                           \
    "PASS the mod's function " calls "\n"                                                                        \
    "PASS the mod's function got the thread's record in ECX and the site + 7 to return to\n"

// The same for the mods that jump from the site, whose code finds the record in ESI.
#define RUNNER_CHECKS_ESI(calls)                                                                                 \
    "PASS a second thread's commands advanced the counter once each\n"                                           \
    "PASS the mod's function " calls "\n"                                                                        \
    "PASS the mod's function got the thread's record in ESI\n"

// The fault inside the mod's function, with the registers that the double saw raised.
#define CRASH_IN_MOD_REPORT                                                                                      \
    REPORT_OPENING                                                                                               \
    "Error: Unknown\r\n"                                                                                         \
    "\r\n"                                                                                                       \
    "Assembly Info:\r\n"                                                                                         \
    "\r\n"                                                                                                       \
    "Exception At Address: {EIP}\r\n"                                                                            \
    "Exception Code: 0xc0000005 (EXCEPTION_ACCESS_VIOLATION)\r\n"                                                \
    "\r\n"                                                                                                       \
    "Registers:\r\n"                                                                                             \
    "{REGISTERS}"                                                                                                \
    "\r\n"                                                                                                       \
    "Last Opcode: 009A in thread 'intro' (0xA8B5F0)\r\n"                                                         \
    "Opcode Param Dump\r\n"                                                                                      \
    "4 105 2488.5 -1666.75 13.25"

// 'intro''s three commands (SiteCases.cpp's IntroCommandsThenCrash), each run by the mods.
#define INTRO_THROUGH_MODS(mods)                                                                                 \
    COMMAND("0101", "0x00A8B5F0", "0000", "0001")                                                                \
    COMMAND("0102", "0x00A8B5F0", "0001", "0002")                                                                \
    COMMAND("0103", "0x00A8B5F0", "0002", "0003")                                                                \
    mods

// One such line stands for one mod. With two mods at the site the row passes ONCE_EACH ONCE_EACH,
// which is still a single macro argument because no comma parts them, and the output must then
// hold the line twice.
#define ONCE_EACH "PASS the mod's code ran once for each of them with the thread's record\n"
// The mod's jmp takes five of the site's seven bytes, so the game's instruction there has to run
// from the mod's own code. The two bytes left over, A4 00, are the ones that the site's line in
// the section shows behind the jump.
#define MOVED_INCREMENT "PASS the mod moved the game's increment and jumps to its code in its place\n"
// For the cases where intro's three commands all went through scmcrash's hook before the crash:
// the last one, 0103, is then the last one recorded. CRASH_IN_MOD_REPORT names 009A instead, as
// there a fourth command faults inside the mod.
#define INTRO_CRASH_REPORT UNKNOWN_CRASH_HEAD "Last Opcode: 0103 in thread 'intro' (0xA8B5F0)\r\n"

const Case ROWS[] = {
    { .szName = "site.mod_before",
      .szOutput = "PASS mod DLL loaded\n"
                  "PASS site holds the mod's mov ecx, esi; call into the mod before the plugin loads\n"
                  "PASS plugin loaded\n"
                  RUNNER_CHECKS("ran once per command")
                  COMMANDS_THROUGH_MOD,
      .szReport = CRASH_IN_MOD_REPORT },

    { .szName = "site.mod_after",
      .szOutput = "PASS plugin loaded\n"
                  "PASS mod DLL loaded\n"
                  "PASS the plugin took the site back within a second, aimed into the plugin\n"
                  RUNNER_CHECKS("ran for the commands after its hook")
                  COMMANDS_THROUGH_MOD,
      .szReport = CRASH_IN_MOD_REPORT },

    { .szName = "site.unknown_form",
      .szOutput = "PASS plugin loaded\n"
                  COMMAND("0001", "0x00A8B5F0", "0000", "0001")
                  "PASS mod DLL loaded\n"
                  "PASS site holds the mod's mov edx, esi; call\n"
                  "PASS site holds the mod's mov edx, esi; call, unchanged\n"
                  COMMAND("0002", "0x00A8B5F0", "0001", "0002")
                  "PASS the mod's function ran once, with the thread's record in EDX\n",
      .szReport = UNKNOWN_CRASH_HEAD
                  "Last Opcode: 0001 in thread 'before' (0xA8B5F0)\r\n" },

    { .szName = "site.trampoline_before",
      .szOutput = "PASS mod DLL loaded\n"
                  MOVED_INCREMENT
                  "PASS site holds the mod's jmp into the mod, then the game's last two bytes\n"
                  "PASS plugin loaded\n"
                  "PASS the plugin aimed the mod's jmp into itself\n"
                  RUNNER_CHECKS_ESI("ran once per command")
                  INTRO_THROUGH_MODS(ONCE_EACH),
      .szReport = INTRO_CRASH_REPORT },

    { .szName = "site.trampoline_after",
      .szOutput = "PASS plugin loaded\n"
                  "PASS mod DLL loaded\n"
                  "PASS the mod moved the plugin's mov eax and jumps to its code in its place\n"
                  "PASS site holds the mod's jmp into the mod, then the plugin's call eax\n"
                  "PASS site holds the mod's jmp, unchanged\n"
                  RUNNER_CHECKS_ESI("ran for the commands after its hook")
                  INTRO_THROUGH_MODS(ONCE_EACH),
      .szReport = INTRO_CRASH_REPORT },

    { .szName = "site.trampoline_two",
      .szOutput = "PASS mod DLL loaded\n"
                  MOVED_INCREMENT
                  "PASS plugin loaded\n"
                  "PASS the plugin aimed the mod's jmp into itself\n"
                  "PASS mod DLL loaded\n"
                  "PASS the second mod moved the chain's jmp and jumps to its code in its place\n"
                  "PASS site holds the mod's jmp into the mod, the second mod's over the chain\n"
                  "PASS site holds the mod's jmp, unchanged\n"
                  RUNNER_CHECKS_ESI("ran once per command")
                  "PASS the second mod's code ran for the commands after its hook, with the thread's record\n"
                  INTRO_THROUGH_MODS(ONCE_EACH ONCE_EACH),
      .szReport = INTRO_CRASH_REPORT },

    { .szName = "site.put_back",
      .szOutput = "PASS plugin loaded\n"
                  "PASS mod DLL loaded\n"
                  COMMAND("0001", "0x00A8B5F0", "0000", "0001")
                  "PASS site holds the game's bytes, put back by the mod, unchanged\n"
                  COMMAND("0002", "0x00A8B5F0", "0001", "0002"),
      .szReport = UNKNOWN_CRASH_HEAD "Last Opcode: 0001 in thread 'before' (0xA8B5F0)\r\n" },

    { .szName = "site.put_back_then_trampoline",
      .szOutput = "PASS plugin loaded\n"
                  "PASS mod DLL loaded\n"
                  COMMAND("0001", "0x00A8B5F0", "0000", "0001")
                  "PASS site holds the game's bytes, put back by the mod, unchanged\n"
                  COMMAND("0002", "0x00A8B5F0", "0001", "0002")
                  MOVED_INCREMENT
                  "PASS the plugin took the site back within a second, aimed into the plugin\n"
                  INTRO_THROUGH_MODS(ONCE_EACH),
      .szReport = INTRO_CRASH_REPORT },

    { .szName = "site.process_replaced",
      .szOutput = "PASS plugin loaded\n"
                  "PASS mod DLL loaded\n"
                  "PASS the routine that runs a thread's commands starts with the mod's jmp into the mod\n"
                  RUNNER_CHECKS_ESI("ran for the commands after its hook")
                  "PASS the mod's loop runs the second thread's commands\n",
      .szReport = UNKNOWN_CRASH_HEAD "Last Opcode: 0001 in thread 'runner' (0xA8B6D0)\r\n" },

    // Nothing faults in these: the double ends by itself.
    { .szName = "site.stress",
      .szOutput = "PASS plugin loaded\n"
                  "PASS mod DLL loaded\n"
                  "PASS the plugin took the site back within a second after each of 10 hooks\n"
                  RUNNER_CHECKS("ran for the commands after its hook"),
      .dwExitCode = 0 },

    { .szName = "site.hooked_again_while_held",
      .szOutput = "PASS plugin loaded\n"
                  "PASS mod DLL loaded\n"
                  "PASS the mod hooked the site again with mov edx, esi; call as the plugin began to hold the threads\n"
                  "PASS site holds the mod's mov edx, esi; call, unchanged\n",
      .dwExitCode = 0 },

    { .szName = "site.thread_parked_inside",
      .szOutput = "PASS plugin loaded\n"
                  "PASS mod DLL loaded\n"
                  "PASS the plugin left the mod's hook alone while a thread was inside it\n"
                  "PASS the plugin took the site back once the thread had left, aimed into the plugin\n",
      .dwExitCode = 0 },
};

// What the section says of a crash inside the chained mod: the mod as the culprit with the command,
// the build, the script part kept, and the history of the runner's commands and intro's.
#define SCRIPT_ENGINE_HEADING                                                                                    \
    "Script engine (offsets in hex and in decimal, as the script editor shows them; main.scm+: from the file's "  \
    "start; mission+: from the mission's start, jumps negated; script.img 'name'+: from its start)"

// The double loads no main.scm: the commands' code lies in no loaded code, at the script space's
// start (intro's, SetThread's) and 0xE0 after it (the runner's).
const std::vector<std::string> CRASH_IN_MOD_LINES = {
    "Likely culprit:   scmcrash_mod_dll.dll (other): the fault is in its code",
    "                  it hooks the script site, which runs at every script command",
    "Script command:   the crash came while the game ran the last one: 009A of thread 'intro' at in no loaded code "
    "(script space+0x0, 0)",
    "                  (the return address 0x00469FB7 lies in the game's CRunningScript::Process+0xB7, the routine that "
    "runs a thread's commands)",
    "  Game build:     v1.0 US (0x008339CA at 0x008A4004), the build scmcrash is made for",
    SCRIPT_ENGINE_HEADING,
    "  0x00A8B6D0  'runner'      0x00A49A40   0001    in no loaded code (script space+0xE0, 224)",
    "  0x00A8B5F0  'intro'       0x00A49960   0101    in no loaded code (script space+0x0, 0)",
    "  0x00A8B5F0  'intro'       0x00A49960   0102    in no loaded code (script space+0x0, 0)",
    "  0x00A8B5F0  'intro'       0x00A49960   0103    in no loaded code (script space+0x0, 0)",
    "  0x00A8B5F0  'intro'       0x00A49960   009A    in no loaded code (script space+0x0, 0)",
};

// The two lines that site.mod_before and site.mod_after have in common; SiteRowExpectations adds
// the third, which tells since when. Unlike CRASH_IN_MOD_LINES, which are plain text, these are
// patterns, so a dot or bracket that is meant literally needs its backslashes.
const std::vector<std::string> CHAINED_RUN = {
    "  Script site:    8B CE E8 " FOUR_BYTES ", scmcrash_mod_dll\\.dll's mov ecx and call, chained: scmcrash's hook "
    "records the command, then goes on to it",
    "                  chained with " IN_MOD,
};

} // namespace

std::span<const Case> SiteRows()
{
    // The span refers to the static array and copies nothing, so it stays valid for as long as the
    // program runs.
    return ROWS;
}

// Each entry names a case of ROWS, then gives lines as plain text, then patterns for the lines
// about the site. The brackets show which is which: "(script space+0x0, 0)" stands bare in the
// first list, "\\(h:mm:ss\\)" is escaped in the second. The three cases that end with exit code 0
// have no entry, since they leave no crash to describe.
std::vector<ExtendedChecks::Expectation> SiteRowExpectations()
{
    // A copy, because the shared lines are constant and each of the two cases ends them
    // differently.
    std::vector<std::string> beforeRun = CHAINED_RUN;
    // The mod was at the site before the plugin loaded, so there is no moment of hooking to name:
    // the line says "since load" and needs no time pattern.
    beforeRun.push_back("                  since load: the module hooked the site before scmcrash loaded");
    // Here the mod hooks after the plugin has loaded, so the plugin can tell when, and the line
    // must carry a time.
    std::vector<std::string> afterRun = CHAINED_RUN;
    // Spells out the same pattern as SINCE_TIME, as site.unknown_form does too; a change to the
    // time's form has to reach all of them. In site.process_replaced the time ends one line and
    // "after the start" begins the next, so the macro would not fit there.
    afterRun.push_back("                  since 0:00:0[0-9]\\.[0-9]{3} after the start \\(h:mm:ss\\): the module hooked "
                       "the site then");
    // These lines show that commands were still recorded after the mod had jumped in. Two cases
    // ask for the first and the last of them, site.put_back_then_trampoline for all three, behind
    // the 0001 from before the gap. They are plain text, with the thread's record address first
    // and the command in the fourth column.
    const std::vector<std::string> introHistory = {
        "  0x00A8B5F0  'intro'       0x00A49960   0101    in no loaded code (script space+0x0, 0)",
        "  0x00A8B5F0  'intro'       0x00A49960   0102    in no loaded code (script space+0x0, 0)",
        "  0x00A8B5F0  'intro'       0x00A49960   0103    in no loaded code (script space+0x0, 0)",
    };
    // Plain text for the first list of an entry, so its brackets and its dot stay unescaped.
    // CRASH_IN_MOD_LINES and site.unknown_form hold the same line in their own words, and a change
    // to it must be made there as well.
    const std::string sGameBuild = "  Game build:     v1.0 US (0x008339CA at 0x008A4004), the build scmcrash is made for";
    // The last two bytes of the site tell whose code the jump was laid over. A4 00 is left of the
    // game's instruction or of a jump already standing there, as in site.trampoline_two; FF D0 is
    // the call eax of scmcrash's own hook, as in site.trampoline_after. In site.process_replaced
    // the hook is whole, B8 to FF D0, because the mod's jump lies at the start of the routine and
    // not at the site.
    return {
        // The chained jump, and after the site's lines the next part: no word of a hook that stopped.
        { "site.trampoline_before", { sGameBuild, SCRIPT_ENGINE_HEADING },
          { "  Script site:    E9 " FOUR_BYTES " A4 00, scmcrash_mod_dll\\.dll's jump, chained: scmcrash's hook records "
            "the command, then goes on to it",
            "                  chained with " IN_MOD,
            "                  since load: the module hooked the site before scmcrash loaded", "" },
          false },
        { "site.trampoline_after", { sGameBuild, SCRIPT_ENGINE_HEADING, introHistory[0], introHistory[2] },
          { "  Script site:    E9 " FOUR_BYTES " FF D0, scmcrash_mod_dll\\.dll's jump, not chained: its code goes on into "
            "scmcrash's own bytes after the jump",
            "                  jump to " IN_MOD,
            "                  its code leads on to scmcrash's hook, which still records the commands: "
            "scmcrash_mod_dll\\.dll's jump, then scmcrash's hook",
            "                  since " SINCE_TIME ": the module hooked the site then", "" },
          false },
        { "site.trampoline_two", { sGameBuild, SCRIPT_ENGINE_HEADING, introHistory[0], introHistory[2] },
          { "  Script site:    E9 " FOUR_BYTES " A4 00, scmcrash_mod2_dll\\.dll's jump, not chained: scmcrash chains one "
            "module at a time and chained another before",
            "                  jump to " IN_MOD2,
            "                  its code leads on to scmcrash's hook, which still records the commands: "
            "scmcrash_mod2_dll\\.dll's jump, then scmcrash's chain",
            "                  since " SINCE_TIME ": the module hooked the site then", "" },
          false },
        { "site.put_back", { sGameBuild, SCRIPT_ENGINE_HEADING },
          { "  Script site:    66 FF 05 F4 47 A4 00, the original bytes: no hook, scmcrash's own put back by another module",
            "                  scmcrash's hook has not run since " SINCE_TIME ":",
            "                  the last command shown is the last one recorded before then", "" },
          false },
        // The command in the gap, 0002, is not among the four recorded ones.
        { "site.put_back_then_trampoline",
          { sGameBuild, SCRIPT_ENGINE_HEADING,
            "Script command history (the last 4 commands, oldest first; the newest is the report's Last Opcode)",
            "  0x00A8B5F0  'intro'       0x00A49960   0001    in no loaded code (script space+0x0, 0)", introHistory[0],
            introHistory[1], introHistory[2] },
          { "  Script site:    E9 " FOUR_BYTES " A4 00, scmcrash_mod_dll\\.dll's jump, chained: scmcrash's hook records "
            "the command, then goes on to it",
            "                  chained with " IN_MOD,
            "                  since " SINCE_TIME ": the module hooked the site then", "" },
          false },
        { "site.process_replaced", { sGameBuild, SCRIPT_ENGINE_HEADING },
          { "  Script site:    B8 " FOUR_BYTES " FF D0, scmcrash's hook",
            "                  commands ran without passing the site: the game's counter went from 0x[0-9A-F]{4} to "
            "0x[0-9A-F]{4} after " "0:00:0[0-9]\\.[0-9]{3}",
            "                  after the start \\(h:mm:ss\\), and scmcrash's hook recorded none of them",
            "  Command route:  scmcrash_mod_dll\\.dll's jump replaces 0x00469F00, the routine that runs a thread's "
            "commands: the commands it runs do not pass the site and are not recorded",
            "                  jump to " IN_MOD ", written after load", "" },
          false },
        { "site.mod_before", CRASH_IN_MOD_LINES, beforeRun, false },
        { "site.mod_after", CRASH_IN_MOD_LINES, afterRun, false },
        { "site.unknown_form",
          { "  Game build:     v1.0 US (0x008339CA at 0x008A4004), the build scmcrash is made for",
            SCRIPT_ENGINE_HEADING,
            "  0x00A8B5F0  'after'       0x00A49960   0001    in no loaded code (script space+0x0, 0)" },
          { "  Script site:    8B D6 E8 " FOUR_BYTES ", unknown bytes \\(a hook of a form scmcrash does not know\\): "
            "left alone",
            "                  call or jump to " IN_MOD,
            "                  scmcrash's hook has not run since 0:00:0[0-9]\\.[0-9]{3} after the start \\(h:mm:ss\\):",
            "                  the last command shown is the last one recorded before then" },
          false },
    };
}

// Brings both times to milliseconds after the start and wants the section's within a window that
// opens at the double's. It returns at the first trouble, so the list holds one text at most, and
// an empty list means that nothing is wrong or that the case is another one.
std::vector<std::string> SiteTimeFailures(const std::string& sName, const std::string& sSection, const CrashFiles& files)
{
    // Must come first: the other cases would otherwise fail for want of a note. The section of
    // site.unknown_form also names such a time, but there only the pattern in SiteRowExpectations
    // looks at it.
    if (sName != SITE_TIME_CASE)
        return {};
    // Four groups: hours with one digit, minutes and seconds with two, milliseconds with three.
    // The fixed three digits let the last group be added as it stands; .050 is 50 ms. Static, so
    // that the pattern is compiled once.
    static const std::regex SINCE("has not run since ([0-9]):([0-9]{2}):([0-9]{2})\\.([0-9]{3}) after the start");
    std::smatch match;
    // Asked before the text is read, because an absent note would read as 0 ms and give a
    // misleading message about the window.
    if (!files.bSiteTime)
        return { "the double left no site-time.txt" };
    // A search, as the sentence stands in the middle of a long section; the first place that fits
    // is taken. The match keeps positions inside sSection, which the caller's string holds until
    // the groups have been read.
    if (!std::regex_search(sSection, match, SINCE))
        return { "the section names no time since which the hook has not run" };
    // Group 0 is the whole match, so the parts count from 1. Base 10 is given outright: with base
    // 0 a leading zero would mean octal, and "050" would become 40.
    auto Number = [&](int n) { return strtoull(match[n].str().c_str(), nullptr, 10); };
    // 0:01:02.345 becomes ((0 * 60 + 1) * 60 + 2) * 1000 + 345 = 62345.
    const unsigned long long qwSinceMs = ((Number(1) * 60 + Number(2)) * 60 + Number(3)) * 1000 + Number(4);
    // The number ends at the first character that is no digit, so a line end behind it does no
    // harm. A text without digits reads as 0.
    const unsigned long long qwChangedMs = strtoull(files.sSiteTime.c_str(), nullptr, 10);
    // Both ends of the window belong to it. With the bytes put back at 4000 ms, 4000 to 5500 pass;
    // 3999 would have the hook stop while it was still in place, and 5501 comes from a look too
    // late.
    if (qwSinceMs < qwChangedMs || qwSinceMs > qwChangedMs + KEEPER_SEES_WITHIN_MS)
        return { Format("the section says the hook has not run since %llu ms after the start; the double put the "
                        "game's bytes back at %llu ms",
                        qwSinceMs, qwChangedMs) };
    return {};
}
