/*
 * Writes the script engine's part of the crash report from a snapshot taken beforehand: the
 * command history, then the last command's thread in detail, then the list of running scripts.
 * Each block goes line by line into the same sink, so the order of calls is the order of the text.
 * The snapshot carries a flag or a count for what could be read, and each block looks at it before
 * it uses the data, putting a line about the gap in place of the values. Addresses become script
 * offsets through ScriptLocationText, and values may also be read as handles against the entity
 * pools.
 */
#include "core/ScriptPart.h"

#include <cstring>

#include "core/EntityPools.h"
#include "core/ScriptLocation.h"
#include "core/TextFormat.h"
#include "core/ThreadKind.h"

namespace {

constexpr size_t FIELD_SIZE = 80;   // a location, a name or a number, formatted on its own

// The text for an unread name has no quotes, while QuotedName puts quotes around whatever it gets,
// so a thread that is really called "(unreadable)" still looks different.
void NameText(char* pszBuf, size_t nSize, const ThreadName& name)
{
    if (name.bRead)
        QuotedName(pszBuf, nSize, name.szName, THREAD_NAME_LENGTH);
    else
        FormatText(pszBuf, nSize, "(unreadable)");
}

// Entries and names are parallel arrays: aHistoryNames[i] belongs to aHistory[i]. Index 0 is the
// oldest entry and nHistory - 1 the newest, which ComposeLastThread relies on too.
void ComposeHistory(TextSink& sink, const ScriptSnapshot& script)
{
    EmptyLine(sink);
    if (script.nHistory == 0) {
        Line(sink, "Script command history: empty (no script command ran through the hook)");
        return;
    }
    const unsigned nHistory = static_cast<unsigned>(script.nHistory);
    Line(sink, "Script command history (the last %u command%s, oldest first; the newest is the report's Last Opcode)",
          nHistory, nHistory == 1 ? "" : "s");
    Line(sink, "  Thread      Name          Instruction  Opcode  Location");
    for (size_t i = 0; i < script.nHistory; ++i) {
        const HistoryEntry& entry = script.aHistory[i];
        char szName[FIELD_SIZE], szWhere[FIELD_SIZE];
        NameText(szName, sizeof szName, script.aHistoryNames[i]);
        ScriptLocationText(szWhere, sizeof szWhere, entry.dwInstruction, script.memory);
        Line(sink, "  0x%08X  %-12s  0x%08X   %04X    %s", entry.dwThread, szName, entry.dwInstruction, entry.dwOpcode,
              szWhere);
    }
}

// The depth comes from the thread's record and may be corrupt, so it is printed as found but not
// trusted as an index. With depth 3 the lines are numbered 3, 2, 1 and show slots 2, 1, 0, the
// newest return address first.
void ComposeGosubStack(TextSink& sink, const ScriptThread& thread, const ScriptMemory& memory)
{
    char szWhere[FIELD_SIZE];
    const unsigned nDepth = thread.wGosubDepth;
    if (nDepth == 0) {
        Line(sink, "  Gosub stack:    empty (depth 0)");
        return;
    }
    if (nDepth > GOSUB_SLOTS) {
        Line(sink, "  Gosub stack:    depth %u: corrupt, a thread holds at most %u; its %u slots, the last first:", nDepth,
              static_cast<unsigned>(GOSUB_SLOTS), static_cast<unsigned>(GOSUB_SLOTS));
    } else {
        Line(sink, "  Gosub stack:    depth %u, newest first", nDepth);
    }
    // Keeps the loop inside adwGosubReturns when the depth is corrupt: every slot is then shown,
    // and none beyond.
    const unsigned nShown = nDepth > GOSUB_SLOTS ? static_cast<unsigned>(GOSUB_SLOTS) : nDepth;
    // The level counts from 1 and the slot is one less. Counting the slot itself down to 0 with an
    // unsigned variable would wrap and not end.
    for (unsigned nLevel = nShown; nLevel > 0; --nLevel) {
        const uint32_t dwReturn = thread.adwGosubReturns[nLevel - 1];
        ScriptLocationText(szWhere, sizeof szWhere, dwReturn, memory);
        Line(sink, "    %u: returns to 0x%08X, %s", nLevel, dwReturn, szWhere);
    }
}

// A value's bits, as an int, as a float and, for a variable or a parameter slot, read as a handle.
void VariableLine(TextSink& sink, const char* szName, uint32_t dwBits, const EntityPools* pPools)
{
    char szFloat[FIELD_SIZE], szHandle[LINE_SIZE / 2];
    // The same bits are shown in several readings because nothing here tells the type of a value:
    // 0x3F800000 is 1065353216 as an integer and 1 as a float.
    FormatSingle(szFloat, sizeof szFloat, dwBits);
    // Stays empty when no pools are given, and the line is then written without the handle column.
    szHandle[0] = '\0';
    if (pPools != nullptr)
        HandleText(szHandle, sizeof szHandle, *pPools, dwBits, false);
    if (szHandle[0] == '\0')
        Line(sink, "  %-8s  0x%08X  %11d  %s", szName, dwBits, static_cast<int32_t>(dwBits), szFloat);
    else
        Line(sink, "  %-8s  0x%08X  %11d  %-12s  %s", szName, dwBits, static_cast<int32_t>(dwBits), szFloat, szHandle);
}

// Which pools the values are read against, and their slot counts as the game holds them.
void ComposePools(TextSink& sink, const EntityPools& pools)
{
    // Collects the state of all pools into one string, so that the sentence around it can be
    // chosen at the end, once it is known whether any pool is usable.
    char szPools[LINE_SIZE / 2];
    szPools[0] = '\0';
    for (size_t i = 0; i < ENTITY_POOLS; ++i) {
        const EntityPool& pool = pools.aPools[i];
        const PoolKind kind = static_cast<PoolKind>(i);
        AppendText(szPools, sizeof szPools, "%s%s ", i == 0 ? "" : ", ", PoolEntityWord(kind));
        // The tests go from the most that is known to the least. A pool counts as partly read when
        // fewer slot states than slots were copied: 100 states of 140 slots names both numbers.
        // For a pool that is not there, bGlobalRead must be tested before dwPool, whose value says
        // nothing if the global was not read.
        if (pool.bHave && pool.nStates < pool.dwSlots)
            AppendText(szPools, sizeof szPools, "%u slots (the states of %u read)", pool.dwSlots,
                       static_cast<unsigned>(pool.nStates));
        else if (pool.bHave)
            AppendText(szPools, sizeof szPools, "%u slots", pool.dwSlots);
        else if (!pool.bGlobalRead)
            AppendText(szPools, sizeof szPools, "(its pool at 0x%08X could not be read)", PoolAddress(kind));
        // Before the game made its pools, early in its start, their globals hold 0.
        else if (pool.dwPool == 0)
            AppendText(szPools, sizeof szPools, "(no pool yet: 0x%08X holds 0)", PoolAddress(kind));
        else
            AppendText(szPools, sizeof szPools, "(its pool at 0x%08X, named by 0x%08X, could not be read)", pool.dwPool,
                       PoolAddress(kind));
    }
    // The closing words must agree with what VariableLine can do, as the values that follow are
    // tried as handles against these same pools.
    if (HaveAnyPool(pools))
        Line(sink, "  Entity pools:   %s; each value below is read as a script handle against them", szPools);
    else
        Line(sink, "  Entity pools:   %s; no value is read as a handle", szPools);
}

// Writes two findings that are worked out apart: what kind of thread it is, from its address, its
// record and the loaded scripts, and where its record lies, from the address alone. The second
// helps to check the first when the kind is corrupt or an extender's.
void ComposeKind(TextSink& sink, const ScriptSnapshot& script)
{
    const ScriptThread& thread = script.lastThread;
    // Filled by ThreadKindOf and read only in the STREAMED case, where it is the entry of the
    // streamed-scripts table.
    size_t nStreamed;
    const ThreadKind kind = ThreadKindOf(script.dwLastThread, thread, script.memory, nStreamed);
    switch (kind) {
    case ThreadKind::MAIN_SCRIPT:
        Line(sink, "  Kind:           main.scm: its script start is 0, so its offsets count from the file's start");
        break;
    case ThreadKind::MISSION:
        Line(sink, "  Kind:           mission: a thread of the loaded mission, whose offsets count from the mission's start");
        break;
    case ThreadKind::STREAMED: {
        const StreamedScript& streamed = script.memory.aStreamed[nStreamed];
        char szName[FIELD_SIZE];
        QuotedName(szName, sizeof szName, streamed.szName, STREAMED_NAME_LENGTH);
        Line(sink, "  Kind:           script.img %s: a streamed script, %d bytes at 0x%08X, whose offsets count from its start",
              szName, streamed.nSize, streamed.pMemory);
        break;
    }
    // The place of the record decides this wording, so it is a guess and says so. A set external
    // flag is mentioned because it would suggest a streamed script, yet none starts at the
    // thread's base.
    case ThreadKind::EXTENDER:
        Line(sink, "  Kind:           a script extender's, by the look of it: its record lies outside the game's thread array%s",
              thread.bExternal != 0 ? " (its external flag is set, but it starts at no loaded streamed script)" : "");
        break;
    case ThreadKind::OFF_BOUNDARY:
        Line(sink, "  Kind:           corrupt: the record lies in the game's thread array, but not at a record's start");
        break;
    // The record itself is well placed here; it is the start address that fits nothing loaded. The
    // text depends on the external flag, since that flag tells which kind of start was to be
    // expected.
    case ThreadKind::BAD_START:
        Line(sink, "  Kind:           corrupt: a record of the game's thread array that starts %s",
              thread.bExternal != 0 ? "at no loaded streamed script, though its external flag is set"
                                    : "neither at 0 (main.scm), at the mission block nor at a streamed script");
        break;
    }
    // The offset into a record has a meaning only inside the array, so bInArray is tested first.
    // An offset of 0 means that the address is exactly a record's start, and only then is the
    // index given as the thread's own.
    const RecordPlace place = RecordPlaceOf(script.dwLastThread);
    if (!place.bInArray)
        Line(sink, "  Record:         outside the game's thread array (0x%08X to 0x%08X)", SCRIPT_THREADS_BEGIN,
              SCRIPT_THREADS_END);
    else if (place.dwIntoRecord != 0)
        Line(sink, "  Record:         in the game's thread array, 0x%X bytes into record %u", place.dwIntoRecord, place.dwIndex);
    else
        Line(sink, "  Record:         index %u of the game's thread array (%u records)", place.dwIndex,
              static_cast<unsigned>(SCRIPT_THREAD_COUNT));
}

// Sorts the state by range: 0 is none, 1 to 8 an AND, 21 to 28 an OR. Values between or above,
// such as 9 or 29, are reported as corrupt. The caller prints the number as well, so nothing is
// lost by the grouping.
const char* AndOrText(uint16_t wState)
{
    if (wState == 0)
        return "none";
    if (wState >= 1 && wState <= 8)
        return "an AND in progress";
    if (wState >= 21 && wState <= 28)
        return "an OR in progress";
    return "corrupt";
}

// Any byte other than 0 counts as yes, so a corrupt flag of 0x7F reads the same as 1.
const char* YesNo(uint8_t bFlag)
{
    return bFlag != 0 ? "yes" : "no";
}

// All values but one come from the copy of the thread's record, which the caller has already found
// readable. Whether a mission is running is a global of the game with a read flag of its own.
void ComposeState(TextSink& sink, const ScriptSnapshot& script)
{
    const ScriptThread& thread = script.lastThread;
    Line(sink, "  Condition:      last result %s; AND/OR state %u (%s); NOT flag %s",
          thread.bConditionResult != 0 ? "true" : "false", thread.wAndOrState, AndOrText(thread.wAndOrState),
          thread.bNotFlag != 0 ? "set" : "clear");
    Line(sink, "  External:       %s (type %d)", YesNo(thread.bExternal), thread.nExternalType);
    Line(sink, "  Mission:        %s; mission clean-up %s; death/arrest check %s", YesNo(thread.bMission),
          YesNo(thread.bMissionCleanup), YesNo(thread.bDeathArrestCheck));
    // A failed read gets its own line, since printing "no" would pass for a fact about the game.
    if (script.bHaveMissionRunning)
        Line(sink, "  Game:           a mission is running: %s", YesNo(script.bMissionRunning));
    else
        Line(sink, "  Game:           whether a mission is running could not be read (0x%08X)", MISSION_RUNNING);
    Line(sink, "  Wake-up time:   %u ms of game time", thread.dwWakeUpTime);
}

// A mission's thread works on the mission's array; every other thread on its record's own slots.
void ComposeVariables(TextSink& sink, const ScriptSnapshot& script)
{
    const ScriptThread& thread = script.lastThread;
    // One array for both sources: the local variables first, then the timers, so that the printing
    // below need not know where the values came from.
    uint32_t adwValues[LOCAL_VARIABLES + SCRIPT_TIMERS];
    if (thread.bMission != 0 && script.bHaveMissionLocals) {
        Line(sink, "  Variables:      from the mission's array at 0x%08X, where the game keeps a mission's (its record's copy is stale)",
              MISSION_LOCALS);
        // Copies variables and timers in one go, so adwMissionLocals must have the same layout and
        // at least the size of adwValues.
        memcpy(adwValues, script.adwMissionLocals, sizeof adwValues);
    } else {
        // Two cases end here: a thread that is no mission's, for which the record is the right
        // place, and a mission's thread whose array could not be read, for which it is a second
        // best. The text tells them apart.
        if (thread.bMission != 0)
            Line(sink, "  Variables:      from its record, which may be stale: the mission's array at 0x%08X could not be read",
                  MISSION_LOCALS);
        else
            Line(sink, "  Variables:      from its record");
        // The record keeps variables and timers in separate fields; the second copy puts the
        // timers right behind the variables, where the mission's array has them.
        memcpy(adwValues, thread.adwLocals, sizeof thread.adwLocals);
        memcpy(adwValues + LOCAL_VARIABLES, thread.adwTimers, sizeof thread.adwTimers);
    }
    ComposePools(sink, script.pools);
    Line(sink, "  Variable  Bits              Int32  Float");
    for (size_t i = 0; i < LOCAL_VARIABLES; ++i) {
        char szVariable[FIELD_SIZE];
        // Rows are named by index, from 0@ up; the timers, which follow in the array, get names
        // instead of numbers.
        FormatText(szVariable, sizeof szVariable, "%u@", static_cast<unsigned>(i));
        VariableLine(sink, szVariable, adwValues[i], &script.pools);
    }
    // Timers count milliseconds: no handle.
    VariableLine(sink, "TIMERA", adwValues[LOCAL_VARIABLES], nullptr);
    VariableLine(sink, "TIMERB", adwValues[LOCAL_VARIABLES + 1], nullptr);
}

// The slots where the last command's handler took its parameters from.
void ComposeParamSlots(TextSink& sink, const ScriptSnapshot& script)
{
    if (!script.bHaveParamSlots) {
        Line(sink, "  Parameters:     the slots at 0x%08X could not be read", SCRIPT_PARAMS);
        return;
    }
    // Every slot is printed whatever the last opcode was, so the higher ones may hold values that
    // this command did not set.
    Line(sink, "  Parameters:     the first %u slots at 0x%08X, as the last command left them (it fills as many as it takes)",
          static_cast<unsigned>(SCRIPT_PARAM_SLOTS), SCRIPT_PARAMS);
    Line(sink, "  Slot      Bits              Int32  Float");
    for (size_t i = 0; i < SCRIPT_PARAM_SLOTS; ++i) {
        char szSlot[FIELD_SIZE];
        FormatText(szSlot, sizeof szSlot, "%u", static_cast<unsigned>(i));
        VariableLine(sink, szSlot, script.adwParamSlots[i], &script.pools);
    }
}

// The two early returns guard everything below: without a thread, or without a readable record,
// lastThread holds nothing to describe. A missing thread and an unreadable one get different
// texts, and the second still names the address.
void ComposeLastThread(TextSink& sink, const ScriptSnapshot& script)
{
    EmptyLine(sink);
    if (script.dwLastThread == 0) {
        Line(sink, "Thread of the last command: none (no script command ran through the hook)");
        return;
    }
    if (!script.bHaveLastThread) {
        Line(sink, "Thread of the last command: 0x%08X, its record could not be read", script.dwLastThread);
        return;
    }
    const ScriptThread& thread = script.lastThread;
    char szName[FIELD_SIZE], szWhere[FIELD_SIZE];
    QuotedName(szName, sizeof szName, thread.szName, THREAD_NAME_LENGTH);
    Line(sink, "Thread of the last command: %s (0x%08X)", szName, script.dwLastThread);
    ComposeKind(sink, script);
    // The index of the newest entry is nHistory - 1, which would wrap to a huge number for an
    // empty history.
    if (script.nHistory > 0) {
        const HistoryEntry& last = script.aHistory[script.nHistory - 1];
        ScriptLocationText(szWhere, sizeof szWhere, last.dwInstruction, script.memory);
        Line(sink, "  Last command:   %04X at 0x%08X, %s", last.dwOpcode, last.dwInstruction, szWhere);
    }
    // This address comes from the thread's record, not from the history, so it can differ from the
    // last command's above. The buffer szWhere is used again for each location, so each line has
    // to be written before the next location is formatted.
    ScriptLocationText(szWhere, sizeof szWhere, thread.dwInstructionAddress, script.memory);
    Line(sink, "  Instruction:    0x%08X, %s, where the thread stood at the crash", thread.dwInstructionAddress, szWhere);
    // Handled apart because 0 is a regular value for a base and not an address: looked up as a
    // location it would only give a misleading place.
    if (thread.dwBaseInstructionAddress == 0) {
        Line(sink, "  Script start:   0x00000000: none, as for every thread of main.scm");
    } else {
        ScriptLocationText(szWhere, sizeof szWhere, thread.dwBaseInstructionAddress, script.memory);
        Line(sink, "  Script start:   0x%08X, %s", thread.dwBaseInstructionAddress, szWhere);
    }
    ComposeGosubStack(sink, thread, script.memory);
    ComposeState(sink, script);
    ComposeVariables(sink, script);
    ComposeParamSlots(sink, script);
}

// Lists the threads that the walk collected and then says why the walk ended, if it was not at the
// list's proper end. The threads are in the order of the links, and those found before a break are
// still shown.
void ComposeActiveList(TextSink& sink, const ActiveList& list, const ScriptMemory& memory)
{
    EmptyLine(sink);
    if (list.end == ActiveListEnd::NOT_READ) {
        Line(sink, "Running scripts: the list's start at 0x%08X could not be read", ACTIVE_SCRIPTS);
        return;
    }
    // No threads means an empty list only if the walk reached the end. If the very first record
    // could not be read, the heading shows 0 and the note below gives the address.
    if (list.nThreads == 0 && list.end == ActiveListEnd::END) {
        Line(sink, "Running scripts: none (the list at 0x%08X is empty)", ACTIVE_SCRIPTS);
        return;
    }
    Line(sink, "Running scripts (%u, in the order of the list at 0x%08X)", static_cast<unsigned>(list.nThreads),
          ACTIVE_SCRIPTS);
    Line(sink, "  Record      Name          Instruction  Kind             Wake-up (ms)  Location");
    for (size_t i = 0; i < list.nThreads; ++i) {
        const ActiveThread& thread = list.aThreads[i];
        char szName[FIELD_SIZE], szWhere[FIELD_SIZE];
        QuotedName(szName, sizeof szName, thread.record.szName, THREAD_NAME_LENGTH);
        ScriptLocationText(szWhere, sizeof szWhere, thread.record.dwInstructionAddress, memory);
        // An output that ThreadKindOf requires; the table shows just the word for the kind, so the
        // entry is not used here.
        size_t nStreamed;
        const ThreadKind kind = ThreadKindOf(thread.dwAddress, thread.record, memory, nStreamed);
        Line(sink, "  0x%08X  %-12s  0x%08X   %-15s  %-12u  %s", thread.dwAddress, szName, thread.record.dwInstructionAddress,
              ThreadKindWord(kind), thread.record.dwWakeUpTime, szWhere);
    }
    // The meaning of dwStop depends on the reason: the record that could not be read, the record
    // already listed that the last one links back to, or the next record that was not visited.
    switch (list.end) {
    case ActiveListEnd::UNREADABLE:
        Line(sink, "  (the list breaks off: the record at 0x%08X could not be read)", list.dwStop);
        break;
    case ActiveListEnd::LOOP:
        Line(sink, "  (the list loops: the last record links back to 0x%08X, listed above; walked no further)",
              list.dwStop);
        break;
    case ActiveListEnd::LINK_LIMIT:
        Line(sink, "  (the walk stopped at its bound of %u records; the list goes on at 0x%08X)",
              static_cast<unsigned>(MAX_ACTIVE_LINKS), list.dwStop);
        break;
    // NOT_READ has returned above, and END needs no note. Naming both instead of using a default
    // lets a compiler warn here when a new reason is added to the enumeration.
    case ActiveListEnd::NOT_READ:
    case ActiveListEnd::END:
        break;
    }
}

} // namespace

// The entry point of this part. It starts with an empty line in either case, so that the part
// stands apart from the text before it even when it is skipped.
void ComposeScriptPart(TextSink& sink, const ScriptSnapshot& script, GameBuild build)
{
    EmptyLine(sink);
    // The engine's data is found at fixed addresses that belong to one build. For any other build
    // the snapshot's script data would mean nothing, so none of it is looked at.
    if (build != GameBuild::V10_US) {
        Line(sink, "Script engine: skipped: not the game's build whose script-engine addresses scmcrash knows (see Game build)");
        return;
    }
    Line(sink, "Script engine (offsets in hex and in decimal, as the script editor shows them; main.scm+: from the file's start; "
               "mission+: from the mission's start, jumps negated; script.img 'name'+: from its start)");
    ComposeHistory(sink, script);
    ComposeLastThread(sink, script);
    ComposeActiveList(sink, script.active, script.memory);
}
