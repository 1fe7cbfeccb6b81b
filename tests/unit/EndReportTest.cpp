// The watcher's report: how an end is judged from the state and the exit code, the report's text
// around it and the section of what the record holds.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/EndReport.h"
#include "core/ExtendedSection.h"
#include "core/ReportText.h"
#include "TestBuffers.h"

namespace {

// Follows the watcher's path from a finished game to its report. JudgeGameEnd picks the kind of
// end from the recorded state and the exit code; ComposeEndReport and ComposeEndSection then take
// that end together with the record and the facts of the end. The tests of the texts pass the end
// in directly, so they do not depend on the judgement. RecordAfter supplies their record, which a
// test may alter before composing, and the expected opcodes, offsets and times follow from the
// values it sets.
constexpr uint32_t RUNNING = static_cast<uint32_t>(GameState::RUNNING);
constexpr uint32_t CRASH_TAKEN = static_cast<uint32_t>(GameState::CRASH_TAKEN);
constexpr uint32_t REPORT_DELIVERED = static_cast<uint32_t>(GameState::REPORT_DELIVERED);
constexpr uint32_t NORMAL_END = static_cast<uint32_t>(GameState::NORMAL_END);

struct JudgeCase {
    uint32_t dwState;
    uint32_t dwExitCode;
    GameEnd  expected;
};

// The same code means different things by state: 0xC0000005 is REPORTED, CRASH_UNFINISHED,
// UNSEEN_CRASH or EXITED. A crash already taken outweighs the code, so 0xC0000409 is FAIL_FAST
// only while RUNNING. The top two bits hold the severity: 0xC0000005 >> 30 is 3, an error, while
// 0x80000003 >> 30 is 2, a warning, and so counts as TERMINATED.
const JudgeCase JUDGE_CASES[] = {
    { NORMAL_END, 0, GameEnd::NORMAL },
    { RUNNING, 0, GameEnd::TERMINATED },            // ended at once with 0: no detach ran
    { REPORT_DELIVERED, 0xC0000005, GameEnd::REPORTED },
    { REPORT_DELIVERED, 0, GameEnd::REPORTED },
    { CRASH_TAKEN, 0xC0000005, GameEnd::CRASH_UNFINISHED },
    { CRASH_TAKEN, 0xC0000409, GameEnd::CRASH_UNFINISHED },
    { RUNNING, 0xC0000409, GameEnd::FAIL_FAST },
    { RUNNING, 3, GameEnd::ABORT },
    { NORMAL_END, 3, GameEnd::ABORT },              // an old runtime's abort() leaves through _exit(3)
    { RUNNING, 0xC0000374, GameEnd::HEAP_CORRUPTION },
    { NORMAL_END, 1, GameEnd::EXITED },
    { RUNNING, 1, GameEnd::TERMINATED },
    { RUNNING, 0x1234, GameEnd::TERMINATED },
    { RUNNING, 0xC0000005, GameEnd::UNSEEN_CRASH },   // another tool's handler took an access violation
    { RUNNING, 0xC00000FD, GameEnd::UNSEEN_CRASH },   // a stack overflow, which no handler sees
    { NORMAL_END, 0xC0000005, GameEnd::EXITED },      // ExitProcess with that code: the detach ran
    { RUNNING, 0x80000003, GameEnd::TERMINATED },     // a warning's severity is not an error's
};

TEST(EndReportTest, JudgesTheEndFromStateAndExitCode)
{
    // The message prints the code in decimal, so 0xC0000005 appears as 3221225477.
    for (const JudgeCase& c : JUDGE_CASES)
        EXPECT_EQ(JudgeGameEnd(c.dwState, c.dwExitCode), c.expected) << "state " << c.dwState << ", code " << c.dwExitCode;
}

// A record as the hook and the keeper leave it: nCommands commands of thread 0x00A8B5F0, command i
// with opcode 0x0100 + i at main.scm+0x10 * i, the last named 'intro'.
std::unique_ptr<WatchRecord> RecordAfter(uint32_t nCommands)
{
    auto pRecord = std::make_unique<WatchRecord>();
    WatchRecord& record = *pRecord;
    // Fields not set below are zero: no crash code, no chained address and, with nCommands 0, no
    // last thread or opcode.
    memset(&record, 0, sizeof record);
    for (uint32_t i = 0; i < nCommands; ++i) {
        // The entries form a ring. With 34 commands and 32 entries, commands 32 and 33 overwrite
        // entries 0 and 1, so command 2 is the oldest one left.
        HistoryEntry& entry = record.history.aEntries[i % HISTORY_LENGTH];
        entry = { 0x00A8B5F0, SCRIPT_SPACE + 0x10 * i, 0x0100 + i, 0 };
        record.lastCommand.pLastThread = 0x00A8B5F0;
        record.lastCommand.wLastOpcode = static_cast<uint16_t>(0x0100 + i);
    }
    // Counts every command recorded, not the entries in use, so it may exceed HISTORY_LENGTH. That
    // is how a reader can tell that the ring has wrapped: 34 % 32 = 2 is then the oldest entry.
    record.history.dwCount = nCommands;
    // Copies all 8 bytes, the name and its zero padding.
    memcpy(record.lastCommand.szLastThreadName, "intro\0\0\0", 8);
    record.dwVersion = WATCH_RECORD_VERSION;
    record.dwProcessId = 1234;
    record.dwState = RUNNING;
    record.site.loadBuild = GameBuild::V10_US;
    record.site.keptState = SiteState::OWN;
    // Shown in the section as 0:01:01.500.
    record.dwKeptMs = 61500;
    record.scripts.bHaveMainSize = true;
    // Larger than any offset used here, the highest being 0x10 * 33 = 0x210, so that each command
    // lies inside main.scm.
    record.scripts.dwMainSize = 0x10000;
    return pRecord;
}

// By position: exit code, whether the uptime is known, the uptime in milliseconds, the local end
// time. 3723004 is 3600000 + 120000 + 3000 + 4, shown as 1:02:03.004.
const EndFacts FAIL_FAST_END = { 0xC0000409, true, 3723004, { 2026, 12, 30, 21, 5, 9, false, 0 } };

// ComposeEndReport is given no size, so its buffer must have ERROR_STRING_SIZE bytes.
std::string Report(const WatchRecord& record, GameEnd end, const EndFacts& facts)
{
    auto pBuf = DirtyBlock(ERROR_STRING_SIZE);
    ComposeEndReport(pBuf.get(), record, end, facts);
    return TextIn(pBuf.get(), ERROR_STRING_SIZE);
}

// Uses MIN_EXTENDED_SECTION_SIZE for both the block and the limit passed on. The test with a
// wrapped ring finds the last command's line, which shows that a full ring's list fits in that
// size.
std::string Section(const WatchRecord& record, GameEnd end, const EndFacts& facts)
{
    auto pBuf = DirtyBlock(MIN_EXTENDED_SECTION_SIZE);
    ComposeEndSection(pBuf.get(), MIN_EXTENDED_SECTION_SIZE, record, end, facts);
    return TextIn(pBuf.get(), MIN_EXTENDED_SECTION_SIZE);
}

TEST(EndReportTest, FailFastReportHasTheReportsLayoutWithUnknownRegisters)
{
    const auto pRecord = RecordAfter(3);
    // Compared in full, because the layout itself is under test. The last of three commands has
    // opcode 0x0100 + 2, hence 0102.
    EXPECT_EQ(Report(*pRecord, GameEnd::FAIL_FAST, FAIL_FAST_END),
              "GTA:SA Crashed, Debug Info Follows:\r\n\r\nGTA Info:\r\n\r\n"
              "Error: The game was ended at once by a fail-fast, which no crash handler sees.\r\n"
              "Recommendation: A mod or plugin built with a current compiler usually raises it: its C runtime's "
              "abort(), a failed security check (a buffer overrun on the stack), an invalid parameter to the C "
              "runtime or an exception thrown out of a noexcept function. Remove the mods and plugins added last, "
              "one at a time.\r\n\r\nAssembly Info:\r\n\r\n"
              "Exception At Address: unknown (the game had ended)\r\n"
              "Exception Code: 0xc0000409 (STATUS_STACK_BUFFER_OVERRUN, fail-fast)\r\nRegisters:\r\n"
              "EAX: unknown\tEBX: unknown\r\nECX: unknown\tEDX: unknown\r\nESI: unknown\tEDI: unknown\r\n"
              "EBP: unknown\tESP: unknown\r\n\r\nLast Opcode: 0102 in thread 'intro' (0xA8B5F0)\r\n");
}

// szErrorStart holds just the first sentence of the error text, so the recommendation after it can
// change without touching the table.
struct CodeLineCase {
    GameEnd     end;
    uint32_t    dwExitCode;
    const char* szCodeLine;
    const char* szErrorStart;
};

// An unfinished crash names the crash's code, which the record keeps, not the exit code.
const CodeLineCase CODE_LINE_CASES[] = {
    { GameEnd::ABORT, 3, "Exception Code: 0x3 (the exit code of abort())\r\n",
      "Error: The game ended through the C runtime's abort().\r\n" },
    { GameEnd::HEAP_CORRUPTION, 0xC0000374, "Exception Code: 0xc0000374 (STATUS_HEAP_CORRUPTION)\r\n",
      "Error: The game ended because its heap was found corrupted.\r\n" },
    { GameEnd::TERMINATED, 0x1234, "Exception Code: 0x1234 (the game's exit code)\r\n",
      "Error: The game was ended at once by another program or by a mod, without a crash.\r\n" },
    { GameEnd::UNSEEN_CRASH, 0xC0000005, "Exception Code: 0xc0000005 (the crash's exit code)\r\n",
      "Error: The game crashed, and scmcrash's crash handler did not run.\r\n" },
    { GameEnd::EXITED, 1, "Exception Code: 0x1 (the game's exit code)\r\n",
      "Error: The game ended itself with an exit code other than 0, without a crash.\r\n" },
    { GameEnd::CRASH_UNFINISHED, 0xC0000005, "Exception Code: 0xc000001d (the crash's exit code)\r\n",
      "Error: The game crashed and ended before scmcrash could write its report.\r\n" },
};

TEST(EndReportTest, ErrorAndCodeLinesFollowTheEnd)
{
    auto pRecord = RecordAfter(1);
    // Set for every case and different from all their exit codes, so a line that took the crash's
    // code for another kind of end would fail.
    pRecord->dwCrashCode = 0xC000001D;
    for (const CodeLineCase& c : CODE_LINE_CASES) {
        // The uptime is marked unknown and the time left zero, as neither of the lines looked for
        // depends on them.
        const std::string sReport = Report(*pRecord, c.end, { c.dwExitCode, false, 0, {} });
        EXPECT_NE(sReport.find(c.szCodeLine), std::string::npos) << sReport;
        // The heading is part of the search, so the error text must follow it directly.
        EXPECT_NE(sReport.find(std::string("GTA Info:\r\n\r\n") + c.szErrorStart), std::string::npos) << sReport;
    }
}

TEST(EndReportTest, SectionSaysHowItEndedWhatTheRecordHoldsAndWhatIsNotKnown)
{
    // The record keeps the state RUNNING and a crash code of 0, which lead to the lines saying
    // that the detach did not run and that no crash was seen.
    const auto pRecord = RecordAfter(3);
    EXPECT_EQ(Section(*pRecord, GameEnd::FAIL_FAST, FAIL_FAST_END),
              "scmcrash " SCMCRASH_VERSION_TEXT ": extended report, written by the watcher after the game had ended\r\n"
              "How it ended:     exit code 0xC0000409 (3221226505), at once: the game's detach did not run\r\n"
              "Crash:            none that scmcrash's crash path saw\r\n"
              "End time:         2026-12-30T21:05:09 (local)\r\n"
              "Process uptime:   1:02:03.004 (h:mm:ss)\r\n"
              "Game process:     1234\r\n"
              "Not known:        the registers, the fault address, the call stack, the stack, the memory, the "
              "modules and the script threads: the game's memory is gone once it has ended; no minidump\r\n"
              "\r\n"
              "Host build (as scmcrash found it while the game ran)\r\n"
              "  Game build:     v1.0 US, the build scmcrash is made for\r\n"
              "  Script site:    scmcrash's hook\r\n"
              "                  as scmcrash's keeper last saw it, 0:01:01.500 after the start (h:mm:ss)\r\n"
              "\r\n"
              "Script commands (the last 3 recorded, oldest first; where they lie as of the keeper's last look)\r\n"
              "  0100  thread 0x00A8B5F0 at main.scm+0x0 (0)\r\n"
              "  0101  thread 0x00A8B5F0 at main.scm+0x10 (16)\r\n"
              "  0102  thread 0x00A8B5F0 at main.scm+0x20 (32)\r\n");
}

TEST(EndReportTest, SectionAfterAWrappedRingStartsAtTheOldestCommand)
{
    // Two more than the ring holds: 34 commands, of which 0x0100 and 0x0101 are overwritten.
    const auto pRecord = RecordAfter(HISTORY_LENGTH + 2);
    const std::string sSection = Section(*pRecord, GameEnd::TERMINATED, { 1, false, 0, {} });
    // The heading and the first entry are searched for as one text, so 0102 must come directly
    // after the heading; finding it further down would not do.
    EXPECT_NE(sSection.find("Script commands (the last 32 recorded, oldest first; where they lie as of the keeper's "
                            "last look)\r\n  0102  thread 0x00A8B5F0 at main.scm+0x20 (32)\r\n"),
              std::string::npos) << sSection;
    // The newest command is number 33: opcode 0x0100 + 33 = 0x0121 at 0x10 * 33 = 0x210.
    EXPECT_NE(sSection.find("  0121  thread 0x00A8B5F0 at main.scm+0x210 (528)\r\n"), std::string::npos) << sSection;
    EXPECT_NE(sSection.find("Process uptime:   could not be obtained\r\n"), std::string::npos) << sSection;
}

TEST(EndReportTest, SectionOfAnUnfinishedCrashAndAChainedSite)
{
    auto pRecord = RecordAfter(0);
    // The section words the detach from this state and the crash from dwCrashCode, each on its
    // own. The end is passed in below, not judged: JUDGE_CASES gives EXITED for this state and
    // exit code.
    pRecord->dwState = NORMAL_END;
    pRecord->dwCrashCode = 0xC0000005;
    pRecord->site.keptState = SiteState::CHAINED;
    // The address is shown on a line of its own under the script site, for a chained site.
    pRecord->site.dwChained = 0x6548104B;
    const std::string sSection = Section(*pRecord, GameEnd::CRASH_UNFINISHED, { 0xC0000005, false, 0, {} });
    // Commas separate the texts looked for; literals with no comma between them join into one, so
    // the two-line entries must appear unbroken in the section. An empty ring still gets its
    // heading, with a count of 0 and "none recorded" under it.
    for (const char* szLine : {
             "How it ended:     exit code 0xC0000005 (3221225477), through ExitProcess: the game's detach ran\r\n",
             "Crash:            scmcrash's crash path took a crash, code 0xC0000005, and the game ended before the "
             "report was in a file\r\n",
             "  Script site:    another module's hook, chained: scmcrash's hook records the command, then goes on to "
             "it\r\n                  chained with 0x6548104B\r\n",
             "Script commands (the last 0 recorded, oldest first; where they lie as of the keeper's last look)\r\n"
             "  none recorded\r\n" })
        EXPECT_NE(sSection.find(szLine), std::string::npos) << szLine << "\n" << sSection;
}

} // namespace
