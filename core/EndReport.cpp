/*
 * Explains the end of a game that left no crash report of its own, using the record kept while it
 * ran and the facts known after its end. JudgeGameEnd turns the recorded state and the exit code
 * into a GameEnd, which the two composers take as given. ComposeEndReport writes the report in its
 * fixed layout with "unknown" where the values are gone, and ComposeEndSection writes the extended
 * section from three parts: how it ended, the script site and the last commands.
 */
#include "core/EndReport.h"

#include <cstring>

#include "core/ReportText.h"
#include "core/SectionText.h"
#include "core/TextFormat.h"
#include "core/WideDivision.h"

namespace {

struct EndText {
    GameEnd     end;
    const char* szError;    // the report's error line and its recommendation
    const char* szCode;     // the exit code's name
};

// In the players' words: what ended the game and what usually does it.
const EndText g_endTexts[] = {
    { GameEnd::CRASH_UNFINISHED,
      "The game crashed and ended before scmcrash could write its report.\r\n"
      "Recommendation: The crash's code is in the extended report below; remove the mods and scripts added last, "
      "one at a time.",
      "the crash's exit code" },
    { GameEnd::FAIL_FAST,
      "The game was ended at once by a fail-fast, which no crash handler sees.\r\n"
      "Recommendation: A mod or plugin built with a current compiler usually raises it: its C runtime's abort(), "
      "a failed security check (a buffer overrun on the stack), an invalid parameter to the C runtime or an "
      "exception thrown out of a noexcept function. Remove the mods and plugins added last, one at a time.",
      "STATUS_STACK_BUFFER_OVERRUN, fail-fast" },
    { GameEnd::ABORT,
      "The game ended through the C runtime's abort().\r\n"
      "Recommendation: A mod's code called abort(): a failed assertion or a C++ exception that nothing caught. "
      "Remove the mods and plugins added last, one at a time.",
      "the exit code of abort()" },
    { GameEnd::HEAP_CORRUPTION,
      "The game ended because its heap was found corrupted.\r\n"
      "Recommendation: Code of the game or of a mod wrote past a block of memory or freed one twice; remove the "
      "mods and plugins added last, one at a time.",
      "STATUS_HEAP_CORRUPTION" },
    { GameEnd::UNSEEN_CRASH,
      "The game crashed, and scmcrash's crash handler did not run.\r\n"
      "Recommendation: Another tool's crash handler took the crash first (look for its log), or the crash came "
      "where no handler runs; remove the mods and scripts added last, one at a time.",
      "the crash's exit code" },
    { GameEnd::EXITED,
      "The game ended itself with an exit code other than 0, without a crash.\r\n"
      "Recommendation: The game or a mod ended it on an error of its own: look in the mods' logs.",
      "the game's exit code" },
    { GameEnd::TERMINATED,
      "The game was ended at once by another program or by a mod, without a crash.\r\n"
      "Recommendation: An anti-cheat, a launcher, the task manager or a mod that ends the game on an error does "
      "this; check which program ended it.",
      "the game's exit code" },
};

// GameEnd::REPORTED and GameEnd::NORMAL have no entry and would get the last one, as would a new
// value without a text. The last entry is therefore the fallback, and appending to the table
// changes it.
const EndText& TextOf(GameEnd end)
{
    for (const EndText& text : g_endTexts)
        if (text.end == end)
            return text;
    return g_endTexts[sizeof g_endTexts / sizeof g_endTexts[0] - 1];
}

struct SiteStateText {
    SiteState   state;
    const char* szText;
};

const SiteStateText g_siteStates[] = {
    { SiteState::NOT_READ, "not code of the executable, or unreadable: left untouched" },
    { SiteState::ORIGINAL, "the game's original bytes: no hook, no command recorded" },
    { SiteState::OWN, "scmcrash's hook" },
    { SiteState::CHAINED, "another module's hook, chained: scmcrash's hook records the command, then goes on to it" },
    { SiteState::FOREIGN, "another module's hook, not chained yet: no command recorded since" },
    { SiteState::UNKNOWN, "bytes of a form scmcrash does not know: left alone, no command recorded since" },
};

// Each division returns the quotient and leaves the remainder in its last argument. 3723004 ms
// becomes 3723 s and 4 ms, then 62 min and 3 s, then 1 h and 2 min: "1:02:03.004". Hours are not
// split into days, so 30 hours print as 30.
void UptimeText(char* pszBuf, size_t nSize, uint64_t qwMs)
{
    uint16_t wMs, wSecond, wMinute;
    const uint64_t qwHours = DivideWide(DivideWide(DivideWide(qwMs, 1000, wMs), 60, wSecond), 60, wMinute);
    FormatText(pszBuf, nSize, "%u:%02u:%02u.%03u", static_cast<unsigned>(qwHours), wMinute, wSecond, wMs);
}

void ComposeHowItEnded(TextSink& sink, const WatchRecord& record, GameEnd end, const EndFacts& facts)
{
    Line(sink, "scmcrash %s: extended report, written by the watcher after the game had ended", SCMCRASH_VERSION_TEXT);
    // Only the recorded state tells whether the detach ran; the exit code alone cannot. Every
    // state other than NORMAL_END is worded as an end at once.
    Line(sink, "How it ended:     exit code 0x%08X (%u), %s", facts.dwExitCode, facts.dwExitCode,
         record.dwState == static_cast<uint32_t>(GameState::NORMAL_END)
             ? "through ExitProcess: the game's detach ran"
             : "at once: the game's detach did not run");
    // The code shown here is the one recorded when the crash was taken, which need not equal the
    // exit code on the line above.
    if (end == GameEnd::CRASH_UNFINISHED)
        Line(sink, "Crash:            scmcrash's crash path took a crash, code 0x%08X, and the game ended before "
                   "the report was in a file", record.dwCrashCode);
    else
        Line(sink, "Crash:            none that scmcrash's crash path saw");
    // One flag covers both times: without it the end time is left out and only the uptime line
    // says that it is missing.
    if (facts.bHaveTimes) {
        const LocalTime& t = facts.endTime;
        char szUptime[32];
        UptimeText(szUptime, sizeof szUptime, facts.qwUptimeMs);
        Line(sink, "End time:         %04u-%02u-%02uT%02u:%02u:%02u (local)", t.wYear, t.wMonth, t.wDay, t.wHour,
             t.wMinute, t.wSecond);
        Line(sink, "Process uptime:   %s (h:mm:ss)", szUptime);
    } else {
        Line(sink, "Process uptime:   could not be obtained");
    }
    Line(sink, "Game process:     %u", record.dwProcessId);
    Line(sink, "Not known:        the registers, the fault address, the call stack, the stack, the memory, the "
               "modules and the script threads: the game's memory is gone once it has ended; no minidump");
}

void ComposeSite(TextSink& sink, const WatchRecord& record)
{
    EmptyLine(sink);
    Line(sink, "Host build (as scmcrash found it while the game ran)");
    const SiteWatch& site = record.site;
    const char* szBuild = BuildName(site.loadBuild);
    // Tested before the name, so that a build that could not be read is not reported as one that
    // scmcrash does not know.
    if (site.loadBuild == GameBuild::NOT_READ)
        Line(sink, "  Game build:     not known: the words that tell the builds apart could not be read");
    else if (szBuild[0] == '\0')
        Line(sink, "  Game build:     none that scmcrash knows");
    else
        Line(sink, "  Game build:     %s%s", szBuild, site.loadBuild == GameBuild::V10_US ? ", the build scmcrash is made for" : "");
    // Stays when the recorded state matches no entry of the table, so an unexpected value still
    // gives a readable line.
    const char* szState = "not known";
    for (const SiteStateText& text : g_siteStates)
        if (text.state == site.keptState)
            szState = text.szText;
    Line(sink, "  Script site:    %s", szState);
    // The address is printed only for a chained hook, the one state in which the line has a
    // meaning.
    if (site.keptState == SiteState::CHAINED)
        Line(sink, "                  chained with 0x%08X", site.dwChained);
    char szKept[32];
    // The keeper's time is milliseconds since the start, so it shows how old the state above may
    // be: a hook placed after that look is not in it.
    UptimeText(szKept, sizeof szKept, record.dwKeptMs);
    Line(sink, "                  as scmcrash's keeper last saw it, %s after the start (h:mm:ss)", szKept);
}

void ComposeHistory(TextSink& sink, const WatchRecord& record)
{
    // The record is const, so the entries are put in order in a local copy with room for the whole
    // history.
    HistoryEntry aOldest[HISTORY_LENGTH];
    const size_t nEntries = HistoryOldestFirst(record.history, aOldest);
    EmptyLine(sink);
    Line(sink, "Script commands (the last %u recorded, oldest first; where they lie as of the keeper's last look)",
         static_cast<unsigned>(nEntries));
    if (nEntries == 0)
        Line(sink, "  none recorded");
    for (size_t i = 0; i < nEntries; ++i) {
        char szWhere[LINE_SIZE / 2];
        ScriptLocationText(szWhere, sizeof szWhere, aOldest[i].dwInstruction, record.scripts);
        // The mask keeps the low 16 bits, so the opcode fills its four digits and no more:
        // 0x000100A5 prints as 00A5. The thread is given by address, as the history entry holds no
        // name.
        Line(sink, "  %04X  thread 0x%08X at %s", aOldest[i].dwOpcode & 0xFFFF, aOldest[i].dwThread, szWhere);
    }
}

} // namespace

// The order of the tests matters. What scmcrash recorded about a crash outranks the exit code, the
// exit codes with a known meaning outrank the way the game ended, and only then does the detach
// decide.
GameEnd JudgeGameEnd(uint32_t dwState, uint32_t dwExitCode)
{
    if (dwState == static_cast<uint32_t>(GameState::REPORT_DELIVERED))
        return GameEnd::REPORTED;
    if (dwState == static_cast<uint32_t>(GameState::CRASH_TAKEN))
        return GameEnd::CRASH_UNFINISHED;
    // Exit code 0 is a normal end only if the detach ran; without it the game was stopped from
    // outside its usual path and falls through to TERMINATED.
    const bool bDetached = dwState == static_cast<uint32_t>(GameState::NORMAL_END);
    if (bDetached && dwExitCode == 0)
        return GameEnd::NORMAL;
    // These three codes are tested whether or not the detach ran, so an abort code passed through
    // ExitProcess is still ABORT and not EXITED.
    if (dwExitCode == EXIT_FAIL_FAST)
        return GameEnd::FAIL_FAST;
    if (dwExitCode == EXIT_ABORT)
        return GameEnd::ABORT;
    if (dwExitCode == EXIT_HEAP_CORRUPTION)
        return GameEnd::HEAP_CORRUPTION;
    if (bDetached)
        return GameEnd::EXITED;
    // All bits of the severity mask must be set. A code with only some of them counts as chosen by
    // whoever ended the game, not as an exception's code.
    return (dwExitCode & EXIT_ERROR_SEVERITY) == EXIT_ERROR_SEVERITY ? GameEnd::UNSEEN_CRASH : GameEnd::TERMINATED;
}

// szReport must have room for ERROR_STRING_SIZE bytes, since that size is passed on without a
// parameter for the caller's own.
void ComposeEndReport(char* szReport, const WatchRecord& record, GameEnd end, const EndFacts& facts)
{
    const LastCommandRecord& last = record.lastCommand;
    // The recorded name may fill its field without a terminator. The extra byte, zeroed here and
    // not touched by the copy, ends it for %s.
    char szThreadName[THREAD_NAME_LENGTH + 1] = {};
    memcpy(szThreadName, last.szLastThreadName, THREAD_NAME_LENGTH);
    const EndText& text = TextOf(end);
    // The code printed is the crash's own for CRASH_UNFINISHED and the exit code for every other
    // end, and szCode beside it says which of the two it is.
    FormatText(szReport, ERROR_STRING_SIZE,
               "GTA:SA Crashed, Debug Info Follows:\r\n\r\nGTA Info:\r\n\r\nError: %s\r\n\r\nAssembly Info:\r\n\r\n"
               "Exception At Address: unknown (the game had ended)\r\nException Code: 0x%x (%s)\r\nRegisters:\r\n"
               "EAX: unknown\tEBX: unknown\r\nECX: unknown\tEDX: unknown\r\nESI: unknown\tEDI: unknown\r\n"
               "EBP: unknown\tESP: unknown\r\n\r\nLast Opcode: %04X in thread '%s' (0x%X)\r\n",
               text.szError, end == GameEnd::CRASH_UNFINISHED ? record.dwCrashCode : facts.dwExitCode, text.szCode,
               static_cast<unsigned>(last.wLastOpcode), szThreadName, last.pLastThread);
}

// The three parts share one sink, so the order of the calls is the order of the text.
void ComposeEndSection(char* pszBuf, size_t nSize, const WatchRecord& record, GameEnd end, const EndFacts& facts)
{
    TextSink sink = EmptySink(pszBuf, nSize);
    ComposeHowItEnded(sink, record, end, facts);
    ComposeSite(sink, record);
    ComposeHistory(sink, record);
}
