// The script part's text from plain snapshots: the history, the last command's thread with its
// gosub stack and variables, the running scripts, and the part skipped for another build.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ExtendedSection.h"
#include "core/ScriptSection.h"
#include "TestSnapshots.h"

namespace {

// The address alone decides what the 'Record in' column says: the first two must lie inside the
// thread area and the third outside it, or the expected rows of the running scripts change.
constexpr uint32_t THREAD_MAIN   = 0x00A8B430;   // the thread area's first record
constexpr uint32_t THREAD_INTRO  = 0x00A8B5C0;   // its third
constexpr uint32_t THREAD_EXTRA  = 0x02140000;   // a record of a script extender

// Everything but the name and the instruction stays zero: no gosub, no mission, wake-up time 0,
// all locals and timers 0. Expected texts lean on this, such as the 'no' and '0' that end the row
// of 'main'.
ScriptThread Thread(const char* szName, uint32_t dwInstruction)
{
    ScriptThread thread = {};
    // strncpy fills the rest with zeros but adds no terminator when the name takes up all
    // THREAD_NAME_LENGTH characters, as 'abcdefgh' does in the last test.
    strncpy(thread.szName, szName, THREAD_NAME_LENGTH);
    thread.dwInstructionAddress = dwInstruction;
    return thread;
}

ThreadName Name(const char* szName)
{
    // The name starts as one that was read; the case of an unreadable name clears bRead
    // afterwards.
    ThreadName name = { true, {} };
    strncpy(name.szName, szName, THREAD_NAME_LENGTH);
    return name;
}

// Command k of the history (k = 8 to 38) ran in thread k % 3 of these, at main.scm+0x10 * k, with
// opcode k + 1; the newest, command 39, is 'intro''s 00A5 in the mission. The ring has wrapped:
// commands 0 to 7 are gone.
struct Runner {
    uint32_t dwThread;
    const char* szName;
};
// The order matters, as k % 3 picks the entry: command 8 gives index 2, 'intro', command 9 gives
// 'main' and command 10 gives 'extra'. The literal rows of the history test follow from it.
const Runner g_aRunners[3] = { { THREAD_MAIN, "main" }, { THREAD_EXTRA, "extra" }, { THREAD_INTRO, "intro" } };
// Commands 8 to 38 fill 31 entries and command 39 the last, which makes the 32 of a full history.
constexpr uint32_t FIRST_COMMAND = 8;

// The locals hold integers, floats and bits that make a NaN, infinity and negative zero.
const uint32_t g_adwLocals[8] = { 5, 0xFFFFFFFF, 0x3FC00000, 0x7FC00000, 0xFFC00001, 0x7F800000, 0x451B8800, 0x80000000 };

// A mission script's thread 'intro' crashed in a gosub two levels deep; 'main' and a script
// extender's 'extra' ran before it.
std::unique_ptr<ScriptSnapshot> TypicalScript()
{
    std::unique_ptr<ScriptSnapshot> pScript(new ScriptSnapshot());
    ScriptSnapshot& s = *pScript;
    s.nHistory = HISTORY_LENGTH;
    // Stops one short of the end, as the last entry is set apart below. Entry 0 is the oldest, so
    // the snapshot holds the history already in the order of the text.
    for (uint32_t i = 0; i + 1 < HISTORY_LENGTH; ++i) {
        const uint32_t k = FIRST_COMMAND + i;
        const Runner& runner = g_aRunners[k % 3];
        // 0x00A49960 is where main.scm starts in these tests. For k = 8 the instruction is
        // 0x00A499E0, shown as main.scm+0x80, and the opcode is 9.
        s.aHistory[i] = { { runner.dwThread, 0x00A49960 + 0x10 * k, k + 1, 0 }, Name(runner.szName) };
    }
    s.aHistory[HISTORY_LENGTH - 1] = { { THREAD_INTRO, 0x00A7A6E4, 0x00A5, 0 }, Name("intro") };

    s.dwLastThread = THREAD_INTRO;
    s.bHaveLastThread = true;
    ScriptThread& t = s.lastThread;
    // This is 0x16 bytes beyond the last command's 0x00A7A6E4, so a text that mixed up the
    // thread's current instruction with the last command's address would fail.
    t = Thread("intro", 0x00A7A6FA);
    // The start of the loaded mission, from which the mission offsets count: 0x00A7A6E4 is
    // mission+0x44.
    t.dwBaseInstructionAddress = 0x00A7A6A0;
    t.wGosubDepth = 2;
    // Slot 0 holds the oldest return address. The text numbers slots from 1 and shows the newest
    // first, so slot 1 comes out as '2:' above slot 0 as '1:'.
    t.adwGosubReturns[0] = 0x00A7A6C0;
    t.adwGosubReturns[1] = 0x00A7A6DC;
    t.adwGosubReturns[2] = 0xDEADBEEF;   // beyond the depth: not shown
    memcpy(t.adwLocals, g_adwLocals, sizeof g_adwLocals);
    // The last local, set so that the end of the variable table is checked with a value of its
    // own; locals 8 to 30 stay zero.
    t.adwLocals[31] = 0x00A7A6A0;
    t.adwTimers[0] = 1500;
    t.adwTimers[1] = 0xFFFFFC18;   // -1000
    t.bMission = 1;
    t.dwWakeUpTime = 61000;

    ActiveList& a = s.active;
    a.end = ActiveListEnd::END;
    a.nThreads = 3;
    // Copies the thread as it stands, so t must be complete by now. Cases that change lastThread
    // later leave this row of the running scripts as it was.
    a.aThreads[0] = { THREAD_INTRO, t };
    a.aThreads[1] = { THREAD_EXTRA, Thread("extra", 0x0215A000) };
    a.aThreads[1].record.dwWakeUpTime = 60500;
    // Two bytes below the mission's start, so still counted from main.scm: 0x00A7A69E - 0x00A49960
    // = 0x30D3E.
    a.aThreads[2] = { THREAD_MAIN, Thread("main", 0x00A7A69E) };
    return pScript;
}

std::vector<std::string> PartLines(const ScriptSnapshot& script, GameBuild build = GameBuild::V10_US)
{
    std::vector<std::string> vstrLines;
    // The lambda captures nothing, so it can serve as a plain function pointer; the vector reaches
    // it through the void pointer given beside it. Each line is copied into a std::string of its
    // own.
    ComposeScriptSection(script, build, { [](void* p, const char* sz) {
                                             static_cast<std::vector<std::string>*>(p)->push_back(sz);
                                         },
                                         &vstrLines });
    return vstrLines;
}

// Joins the lines from nFirst up to but not including nEnd, each with a '\n' after it. A range
// beyond the last line is cut short, so a missing line shows up as a text difference.
std::string Joined(const std::vector<std::string>& vstrLines, size_t nFirst = 0, size_t nEnd = SIZE_MAX)
{
    std::string str;
    for (size_t i = nFirst; i < vstrLines.size() && i < nEnd; ++i)
        str += vstrLines[i] + "\n";
    return str;
}

// Compares whole lines, so a row with a wrong column or extra text at its end doesn't count as
// present.
bool HasLine(const std::vector<std::string>& vstrLines, const std::string& strLine)
{
    for (const std::string& str : vstrLines)
        if (str == strLine)
            return true;
    return false;
}

// A missing line is reported with the full text but doesn't end the test. The index returned is
// then the number of lines, one beyond the last.
size_t LineIndex(const std::vector<std::string>& vstrLines, const std::string& strLine)
{
    for (size_t i = 0; i < vstrLines.size(); ++i)
        if (vstrLines[i] == strLine)
            return i;
    ADD_FAILURE() << "no line \"" << strLine << "\" in\n" << Joined(vstrLines);
    return vstrLines.size();
}

TEST(ComposeScriptSection, AWrappedHistoryOldestFirstEndingWithTheLastCommand)
{
    const std::vector<std::string> vstrLines = PartLines(*TypicalScript());
    ASSERT_GE(vstrLines.size(), 5u);
    EXPECT_EQ(vstrLines[0], "");
    EXPECT_EQ(vstrLines[1], "Script engine (main.scm+offset: the offset in main.scm; mission+offset: from the loaded mission's start)");
    EXPECT_EQ(vstrLines[2], "");
    const size_t nHeading = LineIndex(vstrLines,
        "Script command history (the last 32 commands, oldest first; the newest is the report's Last Opcode)");
    // Must be an ASSERT: the checks below index up to nHeading + 2 + HISTORY_LENGTH, the blank
    // line after the history, and would read beyond the vector if the heading or rows were
    // missing.
    ASSERT_LT(nHeading + 2 + HISTORY_LENGTH, vstrLines.size());
    EXPECT_EQ(vstrLines[nHeading + 1], "  Thread      Name          Instruction  Opcode  Location");
    // The first three rows are written out in full, so that the loop below, which computes its
    // rows with the snapshot's own formulas, is itself held to fixed text.
    EXPECT_EQ(vstrLines[nHeading + 2], "  0x00A8B5C0  'intro'       0x00A499E0   0009    main.scm+0x80");
    EXPECT_EQ(vstrLines[nHeading + 3], "  0x00A8B430  'main'        0x00A499F0   000A    main.scm+0x90");
    EXPECT_EQ(vstrLines[nHeading + 4], "  0x02140000  'extra'       0x00A49A00   000B    main.scm+0xA0");
    for (uint32_t i = 0; i + 1 < HISTORY_LENGTH; ++i) {
        const uint32_t k = FIRST_COMMAND + i;
        char szExpected[128];
        // The quotes are part of the padded column: a name of 8 characters takes 10 of the 12
        // places, and '(unreadable)' exactly 12.
        snprintf(szExpected, sizeof szExpected, "  0x%08X  %-12s  0x%08X   %04X    main.scm+0x%X",
                 g_aRunners[k % 3].dwThread, ("'" + std::string(g_aRunners[k % 3].szName) + "'").c_str(),
                 0x00A49960 + 0x10 * k, k + 1, 0x10 * k);
        EXPECT_EQ(vstrLines[nHeading + 2 + i], szExpected);
    }
    EXPECT_EQ(vstrLines[nHeading + 1 + HISTORY_LENGTH], "  0x00A8B5C0  'intro'       0x00A7A6E4   00A5    mission+0x44");
    EXPECT_EQ(vstrLines[nHeading + 2 + HISTORY_LENGTH], "");
}

TEST(ComposeScriptSection, TheLastCommandsThreadWithItsGosubStackAndVariables)
{
    const std::vector<std::string> vstrLines = PartLines(*TypicalScript());
    const size_t nHeading = LineIndex(vstrLines, "Thread of the last command: 'intro' (0x00A8B5C0)");
    const std::string strExpected =
        "Thread of the last command: 'intro' (0x00A8B5C0)\n"
        "  Last command:   00A5 at 0x00A7A6E4, mission+0x44\n"
        "  Instruction:    0x00A7A6FA, mission+0x5A (where the thread stood at the crash)\n"
        "  Script start:   0x00A7A6A0, mission+0x0\n"
        "  Gosub stack:    depth 2, newest first\n"
        "    2: returns to 0x00A7A6DC, mission+0x3C\n"
        "    1: returns to 0x00A7A6C0, mission+0x20\n"
        "  Mission:        yes\n"
        "  Wake-up time:   61000 ms of game time\n"
        "  Variable  Bits              Int32  Float\n"
        "  0@        0x00000005            5  7.00649e-45\n"
        "  1@        0xFFFFFFFF           -1  -nan\n"
        "  2@        0x3FC00000   1069547520  1.5\n"
        "  3@        0x7FC00000   2143289344  nan\n"
        "  4@        0xFFC00001     -4194303  -nan\n"
        "  5@        0x7F800000   2139095040  inf\n"
        "  6@        0x451B8800   1159432192  2488.5\n"
        "  7@        0x80000000  -2147483648  -0\n";
    // The heading and the nine lines below it come first, so variable i stands at nHeading + 10 +
    // i and 7@ is the last of these 18 lines.
    EXPECT_EQ(Joined(vstrLines, nHeading, nHeading + 18), strExpected);
    // The variables left at zero, 8@ to 30@. The name is padded to 8 characters: '8@' gets 6
    // spaces, '10@' gets 5.
    for (size_t i = 8; i < 31; ++i)
        EXPECT_EQ(vstrLines[nHeading + 10 + i], "  " + (std::to_string(i) + "@").append(8 - std::to_string(i).size() - 1, ' ') +
                                                   "  0x00000000            0  0");
    const std::string strTail =
        "  31@       0x00A7A6A0     10987168  1.53963e-38\n"
        "  TIMERA    0x000005DC         1500  2.10195e-42\n"
        "  TIMERB    0xFFFFFC18        -1000  -nan\n"
        "\n";
    // 31@ stands at nHeading + 41, then the two timers and the blank line that closes the thread's
    // part at nHeading + 44.
    EXPECT_EQ(Joined(vstrLines, nHeading + 41, nHeading + 45), strTail);
}

TEST(ComposeScriptSection, EveryRunningScriptWithWhereItsRecordLies)
{
    const std::vector<std::string> vstrLines = PartLines(*TypicalScript());
    const size_t nHeading = LineIndex(vstrLines, "Running scripts (3, in the order of the list at 0x00A8B42C)");
    const std::string strExpected =
        "Running scripts (3, in the order of the list at 0x00A8B42C)\n"
        "  Record      Name          Instruction  Location                  Record in          Mission  Wake-up (ms)\n"
        "  0x00A8B5C0  'intro'       0x00A7A6FA   mission+0x5A              the thread area    yes      61000\n"
        "  0x02140000  'extra'       0x0215A000   outside the script space  script extender    no       60500\n"
        "  0x00A8B430  'main'        0x00A7A69E   main.scm+0x30D3E          the thread area    no       0\n";
    // Joined to the very end of the part, so this also checks that a list that ends normally gets
    // no closing note. The rows keep the list's order, not that of the addresses.
    EXPECT_EQ(Joined(vstrLines, nHeading), strExpected);
}

// Variations of the typical script part: what changes, the lines that must be there, the texts
// that must not.
struct PartCase {
    const char* szWhat;
    // Gets a fresh typical snapshot, so each case changes just the fields it is about.
    std::function<void(ScriptSnapshot&)> change;
    // Whole lines, matched exactly.
    std::vector<std::string> vstrPresent;
    // Pieces of text, searched for anywhere in the part, even within a line.
    std::vector<std::string> vstrAbsent;
};

// For a list that doesn't end normally, dwStop depends on the end: the record linked back to for
// LOOP, the one that couldn't be read for UNREADABLE, the next one not visited for LINK_LIMIT.
// With no threads, END means an empty list and NOT_READ an unreadable start.
const PartCase g_partCases[] = {
    { "a gosub depth of 9 is corrupt; the 8 slots are shown, the last first",
      [](ScriptSnapshot& s) {
          s.lastThread.wGosubDepth = 9;
          // Gives each slot its own address, so the order shows: slot 7 holds 0x00A49960 + 0x800
          // and is shown as '8:', slot 0 as '1:'.
          for (uint32_t i = 0; i < GOSUB_SLOTS; ++i)
              s.lastThread.adwGosubReturns[i] = 0x00A49960 + 0x100 * (i + 1);
      },
      { "  Gosub stack:    depth 9: corrupt, a thread holds at most 8; its 8 slots, the last first:",
        "    8: returns to 0x00A4A160, main.scm+0x800", "    1: returns to 0x00A49A60, main.scm+0x100" },
      { "    9:", "newest first" } },
    { "a gosub depth of 8 is the most a sound thread has",
      [](ScriptSnapshot& s) { s.lastThread.wGosubDepth = 8; },
      { "  Gosub stack:    depth 8, newest first", "    3: returns to 0xDEADBEEF, outside the script space" },
      { "corrupt" } },
    { "no gosub",
      [](ScriptSnapshot& s) { s.lastThread.wGosubDepth = 0; },
      { "  Gosub stack:    empty (depth 0)" }, { "returns to" } },
    { "a history name that could not be read",
      [](ScriptSnapshot& s) { s.aHistory[0].name.bRead = false; },
      { "  0x00A8B5C0  (unreadable)  0x00A499E0   0009    main.scm+0x80" }, {} },
    { "a name of 8 characters and one with bytes that would break the line",
      [](ScriptSnapshot& s) {
          // Eight bytes without a terminator, so the text must stop at the name's length and not
          // at a zero byte.
          memcpy(s.aHistory[1].name.szName, "abcdefgh", 8);
          memcpy(s.active.aThreads[1].record.szName, "a\r\nb\x7F\x01\x80z", 8);
      },
      { "  0x00A8B430  'abcdefgh'    0x00A499F0   000A    main.scm+0x90",
        "  0x02140000  'a??b???z'    0x0215A000   outside the script space  script extender    no       60500" },
      {} },
    { "records at the thread area's ends: the last that fits whole, one across its end, one below it",
      [](ScriptSnapshot& s) {
          // One byte below the area's first record at 0x00A8B430.
          s.active.aThreads[0].dwAddress = 0x00A8B42F;
          // One byte above the last address at which a whole record fits, so its end lies beyond
          // the area and it counts as a script extender's.
          s.active.aThreads[1].dwAddress = 0x00A90751;
          s.active.aThreads[2].dwAddress = 0x00A90750;
      },
      { "  0x00A8B42F  'intro'       0x00A7A6FA   mission+0x5A              script extender    yes      61000",
        "  0x00A90751  'extra'       0x0215A000   outside the script space  script extender    no       60500",
        "  0x00A90750  'main'        0x00A7A69E   main.scm+0x30D3E          the thread area    no       0" },
      {} },
    { "a list that loops",
      [](ScriptSnapshot& s) { s.active.end = ActiveListEnd::LOOP; s.active.dwStop = THREAD_EXTRA; },
      { "  (the list loops: the last record links back to 0x02140000, listed above; walked no further)" }, {} },
    { "a list that breaks off",
      [](ScriptSnapshot& s) { s.active.end = ActiveListEnd::UNREADABLE; s.active.dwStop = 0x0BAD0000; },
      { "  (the list breaks off: the record at 0x0BAD0000 could not be read)" }, {} },
    { "a list longer than the walk's bound",
      [](ScriptSnapshot& s) { s.active.end = ActiveListEnd::LINK_LIMIT; s.active.dwStop = 0x03000000; },
      { "  (the walk stopped at its bound of 256 records; the list goes on at 0x03000000)" }, {} },
    { "an empty list",
      [](ScriptSnapshot& s) { s.active.nThreads = 0; },
      { "Running scripts: none (the list at 0x00A8B42C is empty)" }, { "Record in" } },
    { "the list's start unreadable",
      [](ScriptSnapshot& s) { s.active.nThreads = 0; s.active.end = ActiveListEnd::NOT_READ; },
      { "Running scripts: the list's start at 0x00A8B42C could not be read" }, { "Record in" } },
    { "the last thread's record unreadable",
      [](ScriptSnapshot& s) { s.bHaveLastThread = false; },
      { "Thread of the last command: 0x00A8B5C0, its record could not be read" }, { "Gosub", "TIMERA" } },
    { "no command ran",
      [](ScriptSnapshot& s) { s.nHistory = 0; s.dwLastThread = 0; s.bHaveLastThread = false; },
      { "Script command history: empty (no script command ran through the hook)",
        "Thread of the last command: none (no script command ran through the hook)" },
      { "Thread      Name", "Last command:" } },
    { "a history of one command",
      [](ScriptSnapshot& s) { s.nHistory = 1; },
      { "Script command history (the last 1 command, oldest first; the newest is the report's Last Opcode)",
        "  Last command:   0009 at 0x00A499E0, main.scm+0x80" },
      { "0x00A499F0" } },
    { "a history that has not wrapped",
      [](ScriptSnapshot& s) { s.nHistory = 3; },
      { "Script command history (the last 3 commands, oldest first; the newest is the report's Last Opcode)",
        "  Last command:   000B at 0x00A49A00, main.scm+0xA0" },
      { "0x00A49A10", "mission+0x44" } },
};

TEST(ComposeScriptSection, Variations)
{
    for (const PartCase& c : g_partCases) {
        std::unique_ptr<ScriptSnapshot> pScript = TypicalScript();
        c.change(*pScript);
        const std::vector<std::string> vstrLines = PartLines(*pScript);
        for (const std::string& strLine : c.vstrPresent)
            EXPECT_TRUE(HasLine(vstrLines, strLine)) << c.szWhat << ": no line \"" << strLine << "\" in\n" << Joined(vstrLines);
        const std::string strText = Joined(vstrLines);
        for (const std::string& strPart : c.vstrAbsent)
            EXPECT_EQ(strText.find(strPart), std::string::npos) << c.szWhat << ": \"" << strPart << "\" in\n" << strText;
        // Holds for every case: no line of the part may be longer than 200 characters.
        for (const std::string& strLine : vstrLines)
            EXPECT_LE(strLine.size(), 200u) << strLine;
    }
}

// The snapshot is fully filled, so the build alone must cause the skip. Comparing the whole vector
// also proves that nothing follows the reason.
TEST(ComposeScriptSection, SkippedWithItsReasonForAnyOtherBuild)
{
    const std::unique_ptr<ScriptSnapshot> pScript = TypicalScript();
    for (GameBuild build : { GameBuild::NOT_READ, GameBuild::V10_EU, GameBuild::V101_EU, GameBuild::STEAM, GameBuild::UNKNOWN })
        EXPECT_EQ(PartLines(*pScript, build),
                  (std::vector<std::string>{ "", "Script engine: skipped: not the game's build whose script-engine addresses scmcrash knows (see Game build)" }))
            << static_cast<int>(build);
}

// In the whole section, the part stands after the host build and before the call stack.
TEST(ComposeScriptSection, StandsBetweenTheHostBuildAndTheCallStack)
{
    std::unique_ptr<CrashSnapshot> pSnap(new CrashSnapshot());
    // Needed for the script part to appear at all; with another build it would be the skip line.
    pSnap->host.build = GameBuild::V10_US;
    PutSite(*pSnap, ORIGINAL_SITE_BYTES);
    pSnap->script = *TypicalScript();
    std::unique_ptr<char[]> pszBuf(new char[EXTENDED_SECTION_SIZE]);
    ComposeExtendedSection(pszBuf.get(), EXTENDED_SECTION_SIZE, *pSnap);
    const std::string strText = pszBuf.get();
    // The searched text runs from the end of one part over the blank line into the next, so it is
    // found only if the two are direct neighbours. The same goes for the running scripts and the
    // call stack below.
    const size_t nSite = strText.find("  Script site:    66 FF 05 F4 47 A4 00, the original bytes: no hook, not writable at load: no command recorded\r\n\r\nScript engine (");
    const size_t nLast = strText.find("  0x00A8B430  'main'        0x00A7A69E   main.scm+0x30D3E          the thread area    no       0\r\n\r\nCall stack (");
    EXPECT_NE(nSite, std::string::npos) << strText;
    EXPECT_LT(nSite, nLast) << strText;
    // Checked apart from the order: npos is the largest size_t, so a missing nLast would still
    // pass the comparison above.
    EXPECT_NE(nLast, std::string::npos) << strText;
}

// The longest script part, a full history and 256 running threads, still leaves the section room
// for the call stack and a list of 64 modules with long paths.
TEST(ComposeScriptSection, TheLongestPartLeavesRoomForTheRestOfTheSection)
{
    std::unique_ptr<CrashSnapshot> pSnap(new CrashSnapshot());
    pSnap->host.build = GameBuild::V10_US;
    PutSite(*pSnap, ORIGINAL_SITE_BYTES);
    pSnap->script = *TypicalScript();
    ActiveList& list = pSnap->script.active;
    list.end = ActiveListEnd::LINK_LIMIT;
    list.dwStop = 0x03000000;
    list.nThreads = MAX_ACTIVE_LINKS;
    // Each record has its own address, from 0x02000000 to 0x0200FF00, and a name of full length,
    // to make 256 rows that all differ.
    for (uint32_t i = 0; i < MAX_ACTIVE_LINKS; ++i)
        list.aThreads[i] = { 0x02000000 + i * 0x100, Thread("abcdefgh", 0x02800000 + i) };
    pSnap->bHaveModules = true;
    pSnap->nModules = 64;
    for (uint32_t i = 0; i < 64; ++i) {
        // Each module is as large as the step between bases, so they lie end to end without
        // overlap; the last starts at 0x103F0000.
        pSnap->aModules[i] = Module(0x10000000 + i * 0x10000, 0x10000, "");
        memset(pSnap->aModules[i].szName, 'n', 120);
    }
    std::unique_ptr<char[]> pszBuf(new char[EXTENDED_SECTION_SIZE]);
    ComposeExtendedSection(pszBuf.get(), EXTENDED_SECTION_SIZE, *pSnap);
    const std::string strText = pszBuf.get();
    // The notice of a full buffer must be missing, and the checks below look for text from the
    // list's first row to the last module, so nothing was cut off quietly either.
    EXPECT_EQ(strText.find("its buffer is full"), std::string::npos);
    EXPECT_NE(strText.find("  0x02000000  'abcdefgh'    0x02800000   outside the script space  script extender    no       0\r\n"),
              std::string::npos);
    EXPECT_NE(strText.find("  (the walk stopped at its bound of 256 records; the list goes on at 0x03000000)\r\n"),
              std::string::npos);
    EXPECT_NE(strText.find("\r\nModules (64, sorted by base)\r\n"), std::string::npos);
    EXPECT_NE(strText.find("  0x103F0000  0x00010000  other   " + std::string(120, 'n') + "\r\n"), std::string::npos);
}

} // namespace
