// The script part's text from plain snapshots: the history, the last command's thread with its
// gosub stack and variables, the running scripts, and the part skipped for another build.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ExtendedSection.h"
#include "core/ScriptPart.h"
#include "TestSnapshots.h"

namespace {

// Fills a script snapshot by hand, has the composer turn it into text, and compares that text line
// by line with what a crash report must hold. TypicalScript builds the common starting state; the
// tests take it as it is or change a few fields first, so an expected line makes sense only
// together with the values set there. PartLines runs the composer and splits its output, and
// HasLine, LineIndex and Joined search or cut those lines. Two tests compose the whole extended
// section instead, to check where the part stands and that it leaves room for the rest.
constexpr uint32_t THREAD_MAIN   = 0x00A8B430;   // the thread area's first record
constexpr uint32_t THREAD_INTRO  = 0x00A8B5F0;   // its third (records of 0xE0 bytes)
constexpr uint32_t THREAD_EXTRA  = 0x02140000;   // a record of a script extender

// Zeroes the record first, so whatever a caller does not set prints as 0, no or main.scm, such as
// the wake-up time 0 of 'main' in the running list. strncpy pads a short name with zeros but adds
// no terminator to one of 8 characters, which is how the longest-part test gets a full name field.
ScriptThread Thread(const char* szName, uint32_t dwInstruction)
{
    ScriptThread thread = {};
    strncpy(thread.szName, szName, THREAD_NAME_LENGTH);
    thread.dwInstructionAddress = dwInstruction;
    return thread;
}

// A name marked as read. A case that needs the unreadable text clears bRead afterwards. As in
// Thread, a name of 8 characters fills the field and leaves no terminator.
ThreadName Name(const char* szName)
{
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
// The order matters, because the index is k % 3: command 8 gives 8 % 3 = 2, so the oldest line is
// 'intro', followed by 'main' (9) and 'extra' (10). The expected lines of the history test are
// computed from this same table.
const Runner g_aRunners[3] = { { THREAD_MAIN, "main" }, { THREAD_EXTRA, "extra" }, { THREAD_INTRO, "intro" } };
// 40 commands ran, 0 to 39, and the ring keeps 32, so the oldest one left is 40 - 32 = 8. Its
// opcode is 9 and its address 0x00A49960 + 0x80 = 0x00A499E0.
constexpr uint32_t FIRST_COMMAND = 8;

// The locals hold integers, floats and bits that make a NaN, infinity and negative zero.
const uint32_t g_adwLocals[8] = { 5, 0xFFFFFFFF, 0x3FC00000, 0x7FC00000, 0xFFC00001, 0x7F800000, 0x451B8800, 0x80000000 };

// A mission script's thread 'intro' crashed in a gosub two levels deep, in the middle of an OR;
// 'main' of main.scm and a script extender's 'extra' ran before it. The game's tables of the
// script space were not read: main.scm may fill all the room before the mission block.
std::unique_ptr<ScriptSnapshot> TypicalScript()
{
    // Fields that are not set below keep their initial values, and the tests count on that: locals
    // 8 to 30 print as 0, and the entity pools and the parameter slots print as unreadable.
    std::unique_ptr<ScriptSnapshot> pScript(new ScriptSnapshot());
    ScriptSnapshot& s = *pScript;
    s.nHistory = HISTORY_LENGTH;
    // Stops one short of the end: i runs from 0 to 30 and k from 8 to 38. The last slot is filled
    // after the loop with the newest command, which does not follow the k % 3 pattern.
    for (uint32_t i = 0; i + 1 < HISTORY_LENGTH; ++i) {
        const uint32_t k = FIRST_COMMAND + i;
        const Runner& runner = g_aRunners[k % 3];
        s.aHistory[i] = { runner.dwThread, 0x00A49960 + 0x10 * k, k + 1, 0 };
        s.aHistoryNames[i] = Name(runner.szName);
    }
    // 0x00A7A6E4 lies 0x44 bytes into the mission block, so this line is expected as mission+0x44
    // (68, jump -68). It is also the command that the thread's block repeats as its last one.
    s.aHistory[HISTORY_LENGTH - 1] = { THREAD_INTRO, 0x00A7A6E4, 0x00A5, 0 };
    s.aHistoryNames[HISTORY_LENGTH - 1] = Name("intro");

    s.dwLastThread = THREAD_INTRO;
    s.bHaveLastThread = true;
    ScriptThread& t = s.lastThread;
    // The instruction address differs from the last command's: the command began at mission+0x44,
    // while the thread stood at mission+0x5A (90) at the crash. The report shows both, and equal
    // values here would hide a mix-up.
    t = Thread("intro", 0x00A7A6FA);
    t.dwBaseInstructionAddress = 0x00A7A6A0;
    // Two return addresses are in use, in slots 0 and 1. The report numbers them from 1 and lists
    // the newest first, so slot 1 prints as "2:" and slot 0 as "1:".
    t.wGosubDepth = 2;
    t.adwGosubReturns[0] = 0x00A7A6C0;
    t.adwGosubReturns[1] = 0x00A7A6DC;
    t.adwGosubReturns[2] = 0xDEADBEEF;   // beyond the depth: not shown
    // The record's own slots are stale for a mission's thread: the game works on the mission's array.
    for (uint32_t& dwLocal : t.adwLocals)
        dwLocal = 0x5A5A5A5A;
    // Decoys, like the filled locals: the mission's own timers are the array's entries 32 and 33.
    // If 7 and 8 appear as TIMERA and TIMERB, the variables were taken from the record, which some
    // of the variations expect.
    t.adwTimers[0] = 7;
    t.adwTimers[1] = 8;
    s.bHaveMissionLocals = true;
    memcpy(s.adwMissionLocals, g_adwLocals, sizeof g_adwLocals);
    // The last local before the two timers. Its value is found nowhere else among the variables,
    // so it shows that 31@ comes from entry 31, and a variation looks for its absence to prove
    // that the mission's array was not used.
    s.adwMissionLocals[31] = 0x00A7A6A0;
    s.adwMissionLocals[32] = 1500;
    s.adwMissionLocals[33] = 0xFFFFFC18;   // -1000
    s.bHaveMissionRunning = true;
    s.bMissionRunning = 1;
    t.bConditionResult = 1;
    // 22 lies inside the range 21 to 28 that is reported as an OR in progress; the ranges have a
    // test of their own further down.
    t.wAndOrState = 22;
    t.bNotFlag = 1;
    t.nExternalType = -1;
    t.bMissionCleanup = 1;
    t.bDeathArrestCheck = 1;
    // This flag makes the report take the variables from the mission's array. With the flag
    // cleared and the same script start, the kind stays "mission" but the variables come from the
    // record.
    t.bMission = 1;
    t.dwWakeUpTime = 61000;

    ActiveList& a = s.active;
    a.end = ActiveListEnd::END;
    a.nThreads = 3;
    // Copies the record as it stands now, so this has to come after the fields above are set. The
    // copy is independent: a case that changes lastThread later does not change the running list,
    // and a case about the list must edit aThreads itself.
    a.aThreads[0] = { THREAD_INTRO, t };
    a.aThreads[1] = { THREAD_EXTRA, Thread("extra", 0x0215A000) };
    a.aThreads[1].record.dwWakeUpTime = 60500;
    // Two bytes below the mission block, at offset 0x30D3E (199998). With no main size read this
    // still counts as main.scm; once LoadedTables sets a size of 0x29F00 the same address lies in
    // no loaded code. One fixture thus serves both cases.
    a.aThreads[2] = { THREAD_MAIN, Thread("main", 0x00A7A69E) };
    return pScript;
}

// The part's lines as the section's sink holds them, each without its CR LF.
std::vector<std::string> PartLines(const ScriptSnapshot& script, GameBuild build = GameBuild::V10_US)
{
    // The buffer is as large as the real section's, so a part that fits here by itself is not cut.
    // The check of bCut below reports a cut directly rather than through lines that seem to be
    // missing.
    std::unique_ptr<char[]> pszBuf(new char[EXTENDED_SECTION_SIZE]);
    TextSink sink = EmptySink(pszBuf.get(), EXTENDED_SECTION_SIZE);
    ComposeScriptPart(sink, script, build);
    EXPECT_FALSE(sink.bCut);
    std::vector<std::string> vstrLines;
    // Steps from the start of one line to the next, past the two bytes of CR LF. This relies on
    // each line, the last included, ending with CR LF; an empty line gives an empty string and
    // keeps its index.
    for (const char* psz = pszBuf.get(); *psz != '\0'; psz = strstr(psz, "\r\n") + 2)
        vstrLines.emplace_back(psz, strstr(psz, "\r\n"));
    return vstrLines;
}

// Takes the lines from nFirst up to but not including nEnd, with LF in place of CR LF. Both bounds
// are checked against the size, so a start or an end past the last line gives a shorter or empty
// text and a failed comparison instead of a read out of range.
std::string Joined(const std::vector<std::string>& vstrLines, size_t nFirst = 0, size_t nEnd = SIZE_MAX)
{
    std::string str;
    for (size_t i = nFirst; i < vstrLines.size() && i < nEnd; ++i)
        str += vstrLines[i] + "\n";
    return str;
}

// Compares whole lines, so trailing text or a different number of spaces counts as no match. To
// show that a text is absent, Variations searches the joined text for a substring instead.
bool HasLine(const std::vector<std::string>& vstrLines, const std::string& strLine)
{
    for (const std::string& str : vstrLines)
        if (str == strLine)
            return true;
    return false;
}

// A missing line is recorded as a failure but does not end the test, and the result is then the
// number of lines. That is harmless for Joined, which gives an empty text, but a caller that
// indexes from the result needs a check of its own first.
size_t LineIndex(const std::vector<std::string>& vstrLines, const std::string& strLine)
{
    for (size_t i = 0; i < vstrLines.size(); ++i)
        if (vstrLines[i] == strLine)
            return i;
    ADD_FAILURE() << "no line \"" << strLine << "\" in\n" << Joined(vstrLines);
    return vstrLines.size();
}

// Checks the first three rows as written-out text and then all 31 older rows against a computed
// form. The literal rows guard against a mistake that the fixture and the computed form might
// share.
TEST(ComposeScriptPart, AWrappedHistoryOldestFirstEndingWithTheLastCommand)
{
    // The snapshot lives until the end of this statement, which is enough: the lines are strings
    // of their own and hold no pointer into it.
    const std::vector<std::string> vstrLines = PartLines(*TypicalScript());
    ASSERT_GE(vstrLines.size(), 5u);
    EXPECT_EQ(vstrLines[0], "");
    EXPECT_EQ(vstrLines[1], "Script engine (offsets in hex and in decimal, as the script editor shows them; main.scm+: from the file's start; "
        "mission+: from the mission's start, jumps negated; script.img 'name'+: from its start)");
    EXPECT_EQ(vstrLines[2], "");
    const size_t nHeading = LineIndex(vstrLines,
        "Script command history (the last 32 commands, oldest first; the newest is the report's Last Opcode)");
    // Ends the test before the rows are indexed. The block takes the heading, the column titles,
    // 32 rows and an empty line, so the highest index used is nHeading + 2 + 32.
    ASSERT_LT(nHeading + 2 + HISTORY_LENGTH, vstrLines.size());
    EXPECT_EQ(vstrLines[nHeading + 1], "  Thread      Name          Instruction  Opcode  Location");
    EXPECT_EQ(vstrLines[nHeading + 2], "  0x00A8B5F0  'intro'       0x00A499E0   0009    main.scm+0x80 (128)");
    EXPECT_EQ(vstrLines[nHeading + 3], "  0x00A8B430  'main'        0x00A499F0   000A    main.scm+0x90 (144)");
    EXPECT_EQ(vstrLines[nHeading + 4], "  0x02140000  'extra'       0x00A49A00   000B    main.scm+0xA0 (160)");
    for (uint32_t i = 0; i + 1 < HISTORY_LENGTH; ++i) {
        const uint32_t k = FIRST_COMMAND + i;
        char szExpected[128];
        // The quotes are part of the padded width: 'intro' with its quotes has 7 characters and
        // gets 5 spaces to fill 12. The quoted name is therefore built before it is formatted.
        snprintf(szExpected, sizeof szExpected, "  0x%08X  %-12s  0x%08X   %04X    main.scm+0x%X (%u)",
                 g_aRunners[k % 3].dwThread, ("'" + std::string(g_aRunners[k % 3].szName) + "'").c_str(),
                 0x00A49960 + 0x10 * k, k + 1, 0x10 * k, 0x10 * k);
        EXPECT_EQ(vstrLines[nHeading + 2 + i], szExpected);
    }
    // Row i stands at nHeading + 2 + i, so the newest command, i = 31, is at nHeading + 33, which
    // is nHeading + 1 + HISTORY_LENGTH.
    EXPECT_EQ(vstrLines[nHeading + 1 + HISTORY_LENGTH], "  0x00A8B5F0  'intro'       0x00A7A6E4   00A5    mission+0x44 (68, jump -68)");
    EXPECT_EQ(vstrLines[nHeading + 2 + HISTORY_LENGTH], "");
}

// Compares the thread's whole block in three runs: the fixed lines with locals 0 to 7, the zero
// locals 8 to 30, then 31@, the timers and the parameters. Adding a line to the block shifts the
// numbers 17, 25, 48 and 53 used as offsets below.
TEST(ComposeScriptPart, TheLastCommandsThreadWithItsKindStateAndTheMissionsVariables)
{
    const std::vector<std::string> vstrLines = PartLines(*TypicalScript());
    const size_t nHeading = LineIndex(vstrLines, "Thread of the last command: 'intro' (0x00A8B5F0)");
    // The variable lines show one bit pattern in three readings. 5 as a float is 5 times the
    // smallest denormal, 7.00649e-45; 0x3FC00000 is 1.5 but 1069547520 as an integer; 0xFFC00001
    // is -4194303 as an integer and a NaN with its sign bit set as a float.
    const std::string strExpected =
        "Thread of the last command: 'intro' (0x00A8B5F0)\n"
        "  Kind:           mission: a thread of the loaded mission, whose offsets count from the mission's start\n"
        "  Record:         index 2 of the game's thread array (96 records)\n"
        "  Last command:   00A5 at 0x00A7A6E4, mission+0x44 (68, jump -68)\n"
        "  Instruction:    0x00A7A6FA, mission+0x5A (90, jump -90), where the thread stood at the crash\n"
        "  Script start:   0x00A7A6A0, mission+0x0 (0, jump -0)\n"
        "  Gosub stack:    depth 2, newest first\n"
        "    2: returns to 0x00A7A6DC, mission+0x3C (60, jump -60)\n"
        "    1: returns to 0x00A7A6C0, mission+0x20 (32, jump -32)\n"
        "  Condition:      last result true; AND/OR state 22 (an OR in progress); NOT flag set\n"
        "  External:       no (type -1)\n"
        "  Mission:        yes; mission clean-up yes; death/arrest check yes\n"
        "  Game:           a mission is running: yes\n"
        "  Wake-up time:   61000 ms of game time\n"
        "  Variables:      from the mission's array at 0x00A48960, where the game keeps a mission's (its record's copy is stale)\n"
        "  Entity pools:   ped (its pool at 0x00B74490 could not be read), vehicle (its pool at 0x00B74494 could not be read), "
        "object (its pool at 0x00B7449C could not be read); no value is read as a handle\n"
        "  Variable  Bits              Int32  Float\n"
        "  0@        0x00000005            5  7.00649e-45\n"
        "  1@        0xFFFFFFFF           -1  -nan\n"
        "  2@        0x3FC00000   1069547520  1.5\n"
        "  3@        0x7FC00000   2143289344  nan\n"
        "  4@        0xFFC00001     -4194303  -nan\n"
        "  5@        0x7F800000   2139095040  inf\n"
        "  6@        0x451B8800   1159432192  2488.5\n"
        "  7@        0x80000000  -2147483648  -0\n";
    EXPECT_EQ(Joined(vstrLines, nHeading, nHeading + 25), strExpected);
    // Local i stands at nHeading + 17 + i, after the heading and 16 further lines. The append pads
    // the name to 8 characters: "8@" gets 8 - 1 - 1 = 6 spaces and "10@" gets 5, so the bits stay
    // in their column.
    for (size_t i = 8; i < 31; ++i)
        EXPECT_EQ(vstrLines[nHeading + 17 + i], "  " + (std::to_string(i) + "@").append(8 - std::to_string(i).size() - 1, ' ') +
                                                   "  0x00000000            0  0");
    const std::string strTail =
        "  31@       0x00A7A6A0     10987168  1.53963e-38\n"
        "  TIMERA    0x000005DC         1500  2.10195e-42\n"
        "  TIMERB    0xFFFFFC18        -1000  -nan\n"
        "  Parameters:     the slots at 0x00A43C78 could not be read\n"
        "\n";
    // 31@ is at nHeading + 17 + 31 = nHeading + 48, and five lines follow from there, the last of
    // them empty. The timers come from entries 32 and 33 of the mission's array: 0x5DC is 1500 and
    // 0xFFFFFC18 is -1000.
    EXPECT_EQ(Joined(vstrLines, nHeading + 48, nHeading + 53), strTail);
}

// The three rows cover three kinds at once: a mission, a record outside the thread array, and
// main.scm. They keep the order of the list rather than that of the addresses.
TEST(ComposeScriptPart, EveryRunningScriptWithItsKind)
{
    const std::vector<std::string> vstrLines = PartLines(*TypicalScript());
    const size_t nHeading = LineIndex(vstrLines, "Running scripts (3, in the order of the list at 0x00A8B42C)");
    const std::string strExpected =
        "Running scripts (3, in the order of the list at 0x00A8B42C)\n"
        "  Record      Name          Instruction  Kind             Wake-up (ms)  Location\n"
        "  0x00A8B5F0  'intro'       0x00A7A6FA   mission          61000         mission+0x5A (90, jump -90)\n"
        "  0x02140000  'extra'       0x0215A000   script extender  60500         outside the script space\n"
        "  0x00A8B430  'main'        0x00A7A69E   main.scm         0             main.scm+0x30D3E (199998)\n";
    // Has no end index, so it also proves that the list is the last thing in the part: a line
    // written after it would break the comparison.
    EXPECT_EQ(Joined(vstrLines, nHeading), strExpected);
}

// The game's tables as read: main.scm's main part of 0x29F00 bytes, and the streamed script 'gang'
// of 0x400 bytes at 0x06300000 in entry 3.
void LoadedTables(ScriptSnapshot& s)
{
    // With this size main.scm's main part ends at 0x00A49960 + 0x29F00 = 0x00A73860. Addresses
    // from there up to the mission block are then reported as lying in no loaded code.
    s.memory.bHaveMainSize = true;
    s.memory.dwMainSize = 0x29F00;
    s.memory.bHaveStreamed = true;
    s.memory.aStreamed[3] = { 0x06300000, 1, 0, 7, "gang", 0x400 };
}

// The last thread becomes the streamed script 'gang', in record 5 of the array, as the game starts one.
void StreamedLastThread(ScriptSnapshot& s)
{
    // The table has to hold entry 3, or the start address set below would match no streamed script
    // and the thread would be reported as corrupt. The case with the unreadable table calls this
    // function and then clears bHaveStreamed to get just that.
    LoadedTables(s);
    // 5 * 0xE0 = 0x460, so the record lies at 0x00A8B890, exactly at a record's start. An address
    // inside the array but off such a boundary is reported as corrupt.
    s.dwLastThread = 0x00A8B430 + 5 * 0xE0;
    ScriptThread& t = s.lastThread;
    t.bMission = 0;
    t.bExternal = 1;
    // The same number as the table entry that LoadedTables fills. The start address below is that
    // entry's too, and the instruction lies 0x12C = 300 bytes into its 0x400.
    t.nExternalType = 3;
    t.dwBaseInstructionAddress = 0x06300000;
    t.dwInstructionAddress = 0x0630012C;
    t.wGosubDepth = 1;
    t.adwGosubReturns[0] = 0x06300010;
}

// Variations of the typical script part: what changes, the lines that must be there, the texts
// that must not.
struct PartCase {
    const char* szWhat;
    // Runs on a fresh typical script. It takes lambdas as well as plain functions such as
    // LoadedTables, so a change that several cases need can be shared.
    std::function<void(ScriptSnapshot&)> change;
    std::vector<std::string> vstrPresent;
    // Searched as substrings in the whole part, history and running list included, so a text must
    // be specific enough. "Script start:   0x00000000, " with its comma, for example, matches a
    // start followed by a location but not the expected "0x00000000: none".
    std::vector<std::string> vstrAbsent;
};

// A case names just the lines that its change affects; the rest of the output is covered by the
// tests of the unchanged script. The lines must match exactly, so a change to the wording or the
// columns of the report has to be made here too.
const PartCase g_partCases[] = {
    { "a gosub depth of 9 is corrupt; the 8 slots are shown, the last first",
      [](ScriptSnapshot& s) {
          s.lastThread.wGosubDepth = 9;
          // Fills the 8 slots with different addresses in main.scm, so the order can be read off:
          // slot 7 holds 0x00A49960 + 0x800 and prints as "8:", slot 0 holds offset 0x100 and
          // prints as "1:". The text "9:" must be absent, as no ninth slot exists.
          for (uint32_t i = 0; i < GOSUB_SLOTS; ++i)
              s.lastThread.adwGosubReturns[i] = 0x00A49960 + 0x100 * (i + 1);
      },
      { "  Gosub stack:    depth 9: corrupt, a thread holds at most 8; its 8 slots, the last first:",
        "    8: returns to 0x00A4A160, main.scm+0x800 (2048)", "    1: returns to 0x00A49A60, main.scm+0x100 (256)" },
      { "    9:", "newest first" } },
    { "a gosub depth of 8 is the most a sound thread has",
      [](ScriptSnapshot& s) { s.lastThread.wGosubDepth = 8; },
      { "  Gosub stack:    depth 8, newest first", "    3: returns to 0xDEADBEEF, outside the script space" },
      { "corrupt" } },
    { "no gosub",
      [](ScriptSnapshot& s) { s.lastThread.wGosubDepth = 0; },
      { "  Gosub stack:    empty (depth 0)" }, { "returns to" } },
    { "a history name that could not be read",
      [](ScriptSnapshot& s) { s.aHistoryNames[0].bRead = false; },
      { "  0x00A8B5F0  (unreadable)  0x00A499E0   0009    main.scm+0x80 (128)" }, {} },
    { "a name of 8 characters and one with bytes that would break the line",
      [](ScriptSnapshot& s) {
          // Fills the whole field, so there is no terminator and the name must end at its length.
          // With quotes it takes 10 of the column's 12 characters.
          memcpy(s.aHistoryNames[1].szName, "abcdefgh", 8);
          memcpy(s.active.aThreads[1].record.szName, "a\r\nb\x7F\x01\x80z", 8);
      },
      { "  0x00A8B430  'abcdefgh'    0x00A499F0   000A    main.scm+0x90 (144)",
        "  0x02140000  'a??b???z'    0x0215A000   script extender  60500         outside the script space" },
      {} },
    { "records at the thread array's ends: the last record, one off its boundary, one below the array",
      [](ScriptSnapshot& s) {
          // The array runs from 0x00A8B430 up to 0x00A90830. 0x00A8B42F is one byte below it,
          // hence outside; 0x00A90750 is 0x00A8B430 + 95 * 0xE0, the start of the last record;
          // 0x00A90751 is inside but one byte off that start, hence corrupt.
          s.active.aThreads[0].dwAddress = 0x00A8B42F;
          s.active.aThreads[0].record.bMission = 0;
          s.active.aThreads[1].dwAddress = 0x00A90751;
          s.active.aThreads[2].dwAddress = 0x00A90750;
      },
      { "  0x00A8B42F  'intro'       0x00A7A6FA   script extender  61000         mission+0x5A (90, jump -90)",
        "  0x00A90751  'extra'       0x0215A000   corrupt          60500         outside the script space",
        "  0x00A90750  'main'        0x00A7A69E   main.scm         0             main.scm+0x30D3E (199998)" },
      {} },
    { "the last thread's record off a record boundary of the array",
      [](ScriptSnapshot& s) { s.dwLastThread = 0x00A8B5F8; },
      { "Thread of the last command: 'intro' (0x00A8B5F8)",
        "  Kind:           corrupt: the record lies in the game's thread array, but not at a record's start",
        "  Record:         in the game's thread array, 0x8 bytes into record 2" },
      { "  Kind:           mission" } },
    { "the last thread outside the array: a script extender's",
      [](ScriptSnapshot& s) { s.dwLastThread = 0x02140000; s.lastThread.bMission = 0; },
      { "  Kind:           a script extender's, by the look of it: its record lies outside the game's thread array",
        "  Record:         outside the game's thread array (0x00A8B430 to 0x00A90830)",
        "  Variables:      from its record", "  0@        0x5A5A5A5A   1515870810  1.53652e+16",
        "  TIMERA    0x00000007            7  9.80909e-45" },
      { "mission's array" } },
    { "the last thread outside the array with the external flag but at no streamed script",
      [](ScriptSnapshot& s) { s.dwLastThread = 0x02140000; s.lastThread.bMission = 0; s.lastThread.bExternal = 1; },
      { "  Kind:           a script extender's, by the look of it: its record lies outside the game's thread array (its "
        "external flag is set, but it starts at no loaded streamed script)",
        "  External:       yes (type -1)" },
      {} },
    { "a thread of main.scm: its start is 0, its variables in its record",
      [](ScriptSnapshot& s) {
          // A start of 0 is what marks a thread of main.scm, and offsets then count from
          // 0x00A49960: 0x00A63C13 gives 0x1A2B3. The mission flag is cleared too, so that the
          // variables come from the record.
          s.lastThread.bMission = 0;
          s.lastThread.dwBaseInstructionAddress = 0;
          s.lastThread.dwInstructionAddress = 0x00A63C13;
          // The value was read and is 0, which prints as "no". That is different from clearing
          // bHaveMissionRunning, which prints that it could not be read.
          s.bMissionRunning = 0;
      },
      { "  Kind:           main.scm: its script start is 0, so its offsets count from the file's start",
        "  Instruction:    0x00A63C13, main.scm+0x1A2B3 (107187), where the thread stood at the crash",
        "  Script start:   0x00000000: none, as for every thread of main.scm",
        "  Mission:        no; mission clean-up yes; death/arrest check yes", "  Game:           a mission is running: no",
        "  Variables:      from its record", "  31@       0x5A5A5A5A   1515870810  1.53652e+16",
        "  TIMERB    0x00000008            8  1.12104e-44" },
      { "Script start:   0x00000000, ", "mission's array", "0x00A7A6A0     10987168" } },
    { "a record of the array whose start is none of the game's",
      [](ScriptSnapshot& s) { s.lastThread.bMission = 0; s.lastThread.dwBaseInstructionAddress = 0x00A4A000; },
      { "  Kind:           corrupt: a record of the game's thread array that starts neither at 0 (main.scm), at the "
        "mission block nor at a streamed script",
        "  Script start:   0x00A4A000, main.scm+0x6A0 (1696)" },
      {} },
    { "a record of the array with the external flag at no streamed script",
      [](ScriptSnapshot& s) { s.lastThread.bMission = 0; s.lastThread.bExternal = 1; },
      { "  Kind:           corrupt: a record of the game's thread array that starts at no loaded streamed script, though its "
        "external flag is set" },
      {} },
    { "a thread of the mission's code without the mission flag keeps its variables in its record",
      [](ScriptSnapshot& s) { s.lastThread.bMission = 0; },
      { "  Kind:           mission: a thread of the loaded mission, whose offsets count from the mission's start",
        "  Variables:      from its record", "  0@        0x5A5A5A5A   1515870810  1.53652e+16" },
      {} },
    { "a mission's thread whose mission array could not be read",
      [](ScriptSnapshot& s) { s.bHaveMissionLocals = false; s.bHaveMissionRunning = false; },
      { "  Variables:      from its record, which may be stale: the mission's array at 0x00A48960 could not be read",
        "  0@        0x5A5A5A5A   1515870810  1.53652e+16",
        "  Game:           whether a mission is running could not be read (0x00A444B1)" },
      { "  0@        0x00000005" } },
    { "a streamed script by its name, with its offsets from its own start",
      StreamedLastThread,
      { "  Kind:           script.img 'gang': a streamed script, 1024 bytes at 0x06300000, whose offsets count from its start",
        "  Record:         index 5 of the game's thread array (96 records)",
        "  Instruction:    0x0630012C, script.img 'gang'+0x12C (300), where the thread stood at the crash",
        "  Script start:   0x06300000, script.img 'gang'+0x0 (0)",
        "    1: returns to 0x06300010, script.img 'gang'+0x10 (16)", "  External:       yes (type 3)",
        "  Variables:      from its record" },
      {} },
    { "the streamed scripts' table unreadable: a record of the array with the external flag is corrupt",
      [](ScriptSnapshot& s) { StreamedLastThread(s); s.memory.bHaveStreamed = false; },
      { "  Kind:           corrupt: a record of the game's thread array that starts at no loaded streamed script, though its "
        "external flag is set",
        "  Instruction:    0x0630012C, outside the script space, where the thread stood at the crash" },
      { "gang" } },
    { "main.scm's loaded part read: an offset past it lies in no loaded code",
      LoadedTables,
      { "  0x00A8B430  'main'        0x00A7A69E   main.scm         0             in no loaded code (script space+0x30D3E, 199998)" },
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
      { "Running scripts: none (the list at 0x00A8B42C is empty)" }, { "Wake-up (ms)" } },
    { "the list's start unreadable",
      [](ScriptSnapshot& s) { s.active.nThreads = 0; s.active.end = ActiveListEnd::NOT_READ; },
      { "Running scripts: the list's start at 0x00A8B42C could not be read" }, { "Wake-up (ms)" } },
    { "the last thread's record unreadable",
      [](ScriptSnapshot& s) { s.bHaveLastThread = false; },
      { "Thread of the last command: 0x00A8B5F0, its record could not be read" }, { "Gosub", "TIMERA", "Kind:" } },
    { "no command ran",
      [](ScriptSnapshot& s) { s.nHistory = 0; s.dwLastThread = 0; s.bHaveLastThread = false; },
      { "Script command history: empty (no script command ran through the hook)",
        "Thread of the last command: none (no script command ran through the hook)" },
      { "Thread      Name", "Last command:" } },
    { "a history of one command",
      [](ScriptSnapshot& s) { s.nHistory = 1; },
      { "Script command history (the last 1 command, oldest first; the newest is the report's Last Opcode)",
        "  Last command:   0009 at 0x00A499E0, main.scm+0x80 (128)" },
      { "0x00A499F0" } },
    { "a history that has not wrapped",
      [](ScriptSnapshot& s) { s.nHistory = 3; },
      { "Script command history (the last 3 commands, oldest first; the newest is the report's Last Opcode)",
        "  Last command:   000B at 0x00A49A00, main.scm+0xA0 (160)" },
      { "0x00A49A10", "mission+0x44" } },
};

// Runs the table above. The checks do not end the test, so one run reports the failures of several
// cases, with the case's description and the composed text in the message.
TEST(ComposeScriptPart, Variations)
{
    for (const PartCase& c : g_partCases) {
        // A new script for each case, so that no change carries over into the next one and the
        // order of the table does not matter.
        std::unique_ptr<ScriptSnapshot> pScript = TypicalScript();
        c.change(*pScript);
        const std::vector<std::string> vstrLines = PartLines(*pScript);
        for (const std::string& strLine : c.vstrPresent)
            EXPECT_TRUE(HasLine(vstrLines, strLine)) << c.szWhat << ": no line \"" << strLine << "\" in\n" << Joined(vstrLines);
        const std::string strText = Joined(vstrLines);
        for (const std::string& strPart : c.vstrAbsent)
            EXPECT_EQ(strText.find(strPart), std::string::npos) << c.szWhat << ": \"" << strPart << "\" in\n" << strText;
        // A bound on the line length that holds in each variation, not just for the typical
        // script: a line longer than 200 characters fails here even if its text is as expected.
        for (const std::string& strLine : vstrLines)
            EXPECT_LE(strLine.size(), 200u) << strLine;
    }
}

// The snapshot is complete, yet nothing of it may be printed. Comparing the whole list of lines
// proves that the empty line and the reason are the entire output. The builds are listed by hand,
// so a new one is tested once it is added here.
TEST(ComposeScriptPart, SkippedWithItsReasonForAnyOtherBuild)
{
    const std::unique_ptr<ScriptSnapshot> pScript = TypicalScript();
    for (GameBuild build : { GameBuild::NOT_READ, GameBuild::V10_EU, GameBuild::V101_EU, GameBuild::STEAM, GameBuild::UNKNOWN })
        EXPECT_EQ(PartLines(*pScript, build),
                  (std::vector<std::string>{ "", "Script engine: skipped: not the game's build whose script-engine addresses scmcrash knows (see Game build)" }))
            << static_cast<int>(build);
}

// The AND/OR state at the ends of an AND's and an OR's ranges and just outside them.
TEST(ComposeScriptPart, TheAndOrStateByItsRanges)
{
    struct AndOrCase {
        uint16_t wState;
        const char* szText;
    };
    // States 1 to 8 count as an AND and 21 to 28 as an OR; 0 is none. 9 and 20 are the two ends of
    // the gap between the ranges, and 29 is the first value past the OR. 0xFFFF must print as
    // 65535, which shows that the state is treated as unsigned.
    const AndOrCase cases[] = {
        { 0, "0 (none)" },           { 1, "1 (an AND in progress)" },  { 8, "8 (an AND in progress)" },
        { 9, "9 (corrupt)" },        { 20, "20 (corrupt)" },           { 21, "21 (an OR in progress)" },
        { 28, "28 (an OR in progress)" }, { 29, "29 (corrupt)" },      { 0xFFFF, "65535 (corrupt)" },
    };
    for (const AndOrCase& c : cases) {
        std::unique_ptr<ScriptSnapshot> pScript = TypicalScript();
        pScript->lastThread.wAndOrState = c.wState;
        const std::string strLine = std::string("  Condition:      last result true; AND/OR state ") + c.szText + "; NOT flag set";
        EXPECT_TRUE(HasLine(PartLines(*pScript), strLine)) << strLine;
    }
    // The other side of both flags, in one line: the result false and the NOT flag clear. The
    // typical script has both set, so the cases above never show these words.
    std::unique_ptr<ScriptSnapshot> pScript = TypicalScript();
    pScript->lastThread.bConditionResult = 0;
    pScript->lastThread.bNotFlag = 0;
    EXPECT_TRUE(HasLine(PartLines(*pScript), "  Condition:      last result false; AND/OR state 22 (an OR in progress); NOT flag clear"));
}

// In the whole section, the part stands after the host build and before the call stack.
TEST(ComposeScriptPart, StandsBetweenTheHostBuildAndTheCallStack)
{
    std::unique_ptr<CrashSnapshot> pSnap(new CrashSnapshot());
    pSnap->host.build = pSnap->host.site.watch.loadBuild = GameBuild::V10_US;
    PutSite(*pSnap, ORIGINAL_SITE_BYTES);
    pSnap->script = *TypicalScript();
    std::unique_ptr<char[]> pszBuf(new char[EXTENDED_SECTION_SIZE]);
    ComposeExtendedSection(pszBuf.get(), EXTENDED_SECTION_SIZE, *pSnap);
    const std::string strText = pszBuf.get();
    // The searched text runs from the end of the host build's last line across the empty line into
    // the script part's heading. Finding it therefore proves that the two are next to each other,
    // not merely in this order. The search below does the same for the running list and the call
    // stack.
    const size_t nSite = strText.find("  Script site:    66 FF 05 F4 47 A4 00, the original bytes: no hook, not writable at load: no command recorded\r\n\r\nScript engine (");
    const size_t nLast = strText.find("  0x00A8B430  'main'        0x00A7A69E   main.scm         0             main.scm+0x30D3E (199998)\r\n\r\nCall stack (");
    EXPECT_NE(nSite, std::string::npos) << strText;
    // npos is the largest size_t, so this comparison would hold if the second text were missing;
    // the check after it covers that case.
    EXPECT_LT(nSite, nLast) << strText;
    EXPECT_NE(nLast, std::string::npos) << strText;
}

// The longest script part, a full history and 256 running threads, still leaves the section room
// for the call stack and a list of 64 modules with long paths.
TEST(ComposeScriptPart, TheLongestPartLeavesRoomForTheRestOfTheSection)
{
    std::unique_ptr<CrashSnapshot> pSnap(new CrashSnapshot());
    pSnap->host.build = pSnap->host.site.watch.loadBuild = GameBuild::V10_US;
    PutSite(*pSnap, ORIGINAL_SITE_BYTES);
    pSnap->script = *TypicalScript();
    ActiveList& list = pSnap->script.active;
    // Ends the list at its bound, which adds the closing line about the walk to a list that
    // already has its full number of rows. This makes the list longer than one that ends normally.
    list.end = ActiveListEnd::LINK_LIMIT;
    list.dwStop = 0x03000000;
    list.nThreads = MAX_ACTIVE_LINKS;
    // The records are 0x100 apart from 0x02000000, so the last is at 0x0200FF00, well below the
    // thread array. They all count as a script extender's, whose kind is the longest text in that
    // column, and their names fill the field.
    for (uint32_t i = 0; i < MAX_ACTIVE_LINKS; ++i)
        list.aThreads[i] = { 0x02000000 + i * 0x100, Thread("abcdefgh", 0x02800000 + i) };
    pSnap->bHaveModules = true;
    pSnap->nModules = 64;
    for (uint32_t i = 0; i < 64; ++i) {
        // Starts with an empty name and then writes 120 characters over it. The bytes after these
        // must still be 0, as no terminator is written.
        pSnap->aModules[i] = Module(0x10000000 + i * 0x10000, 0x10000, "");
        memset(pSnap->aModules[i].szName, 'n', 120);
    }
    std::unique_ptr<char[]> pszBuf(new char[EXTENDED_SECTION_SIZE]);
    ComposeExtendedSection(pszBuf.get(), EXTENDED_SECTION_SIZE, *pSnap);
    const std::string strText = pszBuf.get();
    // The absence of the notice alone would not show that the end was reached, so the checks below
    // also look for the list's closing line and for the last module: 0x10000000 + 63 * 0x10000 =
    // 0x103F0000.
    EXPECT_EQ(strText.find("its buffer is full"), std::string::npos);
    EXPECT_NE(strText.find("  0x02000000  'abcdefgh'    0x02800000   script extender  0             outside the script space\r\n"),
              std::string::npos);
    EXPECT_NE(strText.find("  (the walk stopped at its bound of 256 records; the list goes on at 0x03000000)\r\n"),
              std::string::npos);
    EXPECT_NE(strText.find("\r\nModules (64, sorted by base)\r\n"), std::string::npos);
    EXPECT_NE(strText.find("  0x103F0000  0x00010000  other   " + std::string(120, 'n') + "\r\n"), std::string::npos);
}

} // namespace

namespace {

// The typical script with its pools read: ped slot 10 of generation 7 holds a ped, vehicle slot 29
// of generation 2 a car, ped slot 12 was reused at generation 9; the rest of the slots are free
// and of generation 0. The last command's slots hold a live ped, a reused handle and numbers.
std::unique_ptr<ScriptSnapshot> ScriptWithPools()
{
    // Builds on the typical script and overwrites the first four locals. Local 4 keeps its
    // 0xFFC00001 and serves as a value that must get no handle text.
    auto pScript = TypicalScript();
    // In the order ped, vehicle, object, the same as the indexes of aPools used below. The pools'
    // line prints these numbers as the slot counts.
    const uint32_t adwSlots[ENTITY_POOLS] = { 140, 110, 350 };
    for (size_t i = 0; i < ENTITY_POOLS; ++i) {
        EntityPool& pool = pScript->pools.aPools[i];
        pool = { true, 0x10000000 * static_cast<uint32_t>(i + 1), 0x0F000000, adwSlots[i], adwSlots[i], {}, true, 0x0E000000 };
        // Marks the slots as free before the three used ones are set. It has to come first, since
        // it writes over each slot's state, and after the assignment above, which sets nStates.
        memset(pool.abStates, POOL_SLOT_FREE, pool.nStates);
    }
    pScript->pools.aPools[0].abStates[10] = 7;
    pScript->pools.aPools[0].abStates[12] = 9;
    pScript->pools.aPools[1].abStates[29] = 2;
    // A handle is the slot in the upper bits and the generation in the low byte; the shift binds
    // before the OR. 10 << 8 | 7 is 0xA07 (2567) and matches slot 10 of generation 7, so it is a
    // live ped.
    pScript->adwMissionLocals[0] = 10 << 8 | 7;
    pScript->adwMissionLocals[1] = 29 << 8 | 2;
    pScript->adwMissionLocals[2] = 0;
    // Slot 12 with generation 7, 0xC07 (3079), while the pool holds generation 9 in that slot. The
    // difference is what tells a reused slot from a live entity.
    pScript->adwMissionLocals[3] = 12 << 8 | 7;
    pScript->adwMissionLocals[32] = 10 << 8 | 7;   // a timer that happens to read as a handle: not read as one
    pScript->bHaveParamSlots = true;
    // A live handle, a reused one, a small number, the bits of the float -1660 and 0. The number
    // 15 would split into slot 0 and generation 15, and it must print with no handle text, while 0
    // prints as no entity.
    const uint32_t adwParams[SCRIPT_PARAM_SLOTS] = { 10 << 8 | 7, 12 << 8 | 7, 15, 0xC4CF8000, 0 };
    memcpy(pScript->adwParamSlots, adwParams, sizeof adwParams);
    return pScript;
}

} // namespace

// The pools' line says why a pool was not read: its global unreadable, still 0 early in the game's
// start, or pointing where nothing can be read.
TEST(ComposeScriptPart, EachPoolNotReadWithItsReason)
{
    // The typical script leaves the pools unread. Setting the global's flag and value then selects
    // among three reasons: read but 0, not read at all, and read with an address whose pool could
    // not be read. The last one names both addresses.
    auto pScript = TypicalScript();
    EntityPool* pPools = pScript->pools.aPools;
    pPools[0].bGlobalRead = true;
    pPools[0].dwPool = 0;
    pPools[1].bGlobalRead = false;
    pPools[2].bGlobalRead = true;
    pPools[2].dwPool = 0x0BAD0000;
    const std::vector<std::string> vstrLines = PartLines(*pScript);
    // The index is not used; the call is made because it fails the test and prints the lines if
    // this one is missing.
    LineIndex(vstrLines, "  Entity pools:   ped (no pool yet: 0x00B74490 holds 0), vehicle (its pool at 0x00B74494 could not be "
                         "read), object (its pool at 0x0BAD0000, named by 0x00B7449C, could not be read); no value is read "
                         "as a handle");
}

// Checks the same handles in two places, the variables and the parameter slots, so both must give
// the same text for the same value. Values that fit no handle keep their plain line without
// trailing spaces.
TEST(ComposeScriptPart, VariablesAndParameterSlotsReadAsHandles)
{
    const std::vector<std::string> vstrLines = PartLines(*ScriptWithPools());
    const size_t nPools = LineIndex(vstrLines,
        "  Entity pools:   ped 140 slots, vehicle 110 slots, object 350 slots; each value below is read as a script handle against them");
    const std::string strVariables =
        "  Variable  Bits              Int32  Float\n"
        "  0@        0x00000A07         2567  3.59713e-42   as a handle: a live ped (slot 10)\n"
        "  1@        0x00001D02         7426  1.0406e-41    as a handle: a live vehicle (slot 29)\n"
        "  2@        0x00000000            0  0             as a handle: no entity (0)\n"
        "  3@        0x00000C07         3079  4.3146e-42    as a handle: no live entity: ped slot 12 now holds a newer ped "
        "(generation 9, the handle's 7): deleted and its slot reused\n"
        "  4@        0xFFC00001     -4194303  -nan\n";
    // Six lines: the column titles and variables 0 to 4. The end index nPools + 7 is not included.
    EXPECT_EQ(Joined(vstrLines, nPools + 1, nPools + 7), strVariables);
    // The timer holds the same bits as variable 0, a live ped's handle. The whole-line match
    // proves that nothing follows the float, so timers are not read as handles.
    EXPECT_TRUE(HasLine(vstrLines, "  TIMERA    0x00000A07         2567  3.59713e-42"));
    const size_t nParams = LineIndex(vstrLines,
        "  Parameters:     the first 5 slots at 0x00A43C78, as the last command left them (it fills as many as it takes)");
    const std::string strParams =
        "  Slot      Bits              Int32  Float\n"
        "  0         0x00000A07         2567  3.59713e-42   as a handle: a live ped (slot 10)\n"
        "  1         0x00000C07         3079  4.3146e-42    as a handle: no live entity: ped slot 12 now holds a newer ped "
        "(generation 9, the handle's 7): deleted and its slot reused\n"
        "  2         0x0000000F           15  2.10195e-44\n"
        "  3         0xC4CF8000   -993034240  -1660\n"
        "  4         0x00000000            0  0             as a handle: no entity (0)\n";
    // The column titles and the five slots. Slots 0, 1 and 4 get the same handle texts as
    // variables 0, 3 and 2 above, and slots 2 and 3 end after the float.
    EXPECT_EQ(Joined(vstrLines, nParams + 1, nParams + 7), strParams);
}
