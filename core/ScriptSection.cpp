/*
 * Turns a ScriptSnapshot into lines of text and hands them one at a time to the callback in a
 * LineOut. The entry point refuses any build but V10_US, then writes the command history, the last
 * command's thread and the running scripts, in that order, each behind a blank line. Names,
 * locations and numbers are first formatted into small buffers of their own and then set into a
 * line as strings. The snapshot is only read, and no state is kept between calls.
 */
#include "core/ScriptSection.h"

#include <cstdarg>

#include "core/ScriptLocation.h"
#include "core/TextFormat.h"

namespace {

constexpr size_t LINE_SIZE = 256;
constexpr size_t FIELD_SIZE = 48;   // a location, a name or a number, formatted on its own

// The attribute lets the compiler check the arguments against the format. The line is handed over
// without a line break, and it lives in this function's stack frame, so the callback must use or
// copy it before it returns.
__attribute__((format(printf, 2, 3))) void Emit(const LineOut& out, const char* szFormat, ...)
{
    char szLine[LINE_SIZE];
    va_list args;
    va_start(args, szFormat);
    FormatTextV(szLine, sizeof szLine, szFormat, args);
    va_end(args);
    out.pfnLine(out.pContext, szLine);
}

// A name between quotes, with bytes that are not printable ASCII as '?': a line break in a corrupt
// name must not break the section's lines.
void QuotedName(char* pszBuf, size_t nSize, const char* szName)
{
    // One byte longer than the longest name, so the terminator fits even when all
    // THREAD_NAME_LENGTH bytes are used.
    char szClean[THREAD_NAME_LENGTH + 1];
    size_t n = 0;
    // The length is tested before the byte, so a name without a terminator is not read past its
    // end. Bytes from 0x80 up become '?' whether char is signed (they are below 0x20) or unsigned
    // (they are not below 0x7F).
    for (; n < THREAD_NAME_LENGTH && szName[n] != '\0'; ++n)
        szClean[n] = szName[n] >= 0x20 && szName[n] < 0x7F ? szName[n] : '?';
    szClean[n] = '\0';
    FormatText(pszBuf, nSize, "'%s'", szClean);
}

// A name that could not be read is written without quotes, which tells it from a thread that
// really bears that text. Its 12 characters just fill the name column.
void NameText(char* pszBuf, size_t nSize, const ThreadName& name)
{
    if (name.bRead)
        QuotedName(pszBuf, nSize, name.szName);
    else
        FormatText(pszBuf, nSize, "(unreadable)");
}

void ComposeHistory(const ScriptSnapshot& script, const LineOut& out)
{
    // The blank line goes through "%s" because an empty format string can draw a compiler warning
    // from the format check.
    Emit(out, "%s", "");
    if (script.nHistory == 0) {
        Emit(out, "Script command history: empty (no script command ran through the hook)");
        return;
    }
    const unsigned nHistory = static_cast<unsigned>(script.nHistory);
    Emit(out, "Script command history (the last %u command%s, oldest first; the newest is the report's Last Opcode)",
         nHistory, nHistory == 1 ? "" : "s");
    Emit(out, "  Thread      Name          Instruction  Opcode  Location");
    for (size_t i = 0; i < script.nHistory; ++i) {
        const HistoryLine& line = script.aHistory[i];
        char szName[FIELD_SIZE], szWhere[FIELD_SIZE];
        NameText(szName, sizeof szName, line.name);
        ScriptLocationText(szWhere, sizeof szWhere, line.entry.dwInstruction);
        Emit(out, "  0x%08X  %-12s  0x%08X   %04X    %s", line.entry.dwThread, szName, line.entry.dwInstruction,
             line.entry.dwOpcode, szWhere);
    }
}

// The depth comes from a record that may be corrupt, so it is reported as found but never used
// unchecked as an index.
void ComposeGosubStack(const ScriptThread& thread, const LineOut& out)
{
    char szWhere[FIELD_SIZE];
    const unsigned nDepth = thread.wGosubDepth;
    if (nDepth == 0) {
        Emit(out, "  Gosub stack:    empty (depth 0)");
        return;
    }
    if (nDepth > GOSUB_SLOTS) {
        Emit(out, "  Gosub stack:    depth %u: corrupt, a thread holds at most %u; its %u slots, the last first:", nDepth,
             static_cast<unsigned>(GOSUB_SLOTS), static_cast<unsigned>(GOSUB_SLOTS));
    } else {
        Emit(out, "  Gosub stack:    depth %u, newest first", nDepth);
    }
    // Keeps the index below within adwGosubReturns; a corrupt depth still shows what all the slots
    // hold.
    const unsigned nShown = nDepth > GOSUB_SLOTS ? static_cast<unsigned>(GOSUB_SLOTS) : nDepth;
    // Level n lies in slot n - 1: depth 3 prints levels 3, 2, 1 from slots 2, 1, 0. Stopping
    // before level 0 keeps the unsigned index from wrapping.
    for (unsigned nLevel = nShown; nLevel > 0; --nLevel) {
        const uint32_t dwReturn = thread.adwGosubReturns[nLevel - 1];
        ScriptLocationText(szWhere, sizeof szWhere, dwReturn);
        Emit(out, "    %u: returns to 0x%08X, %s", nLevel, dwReturn, szWhere);
    }
}

// Prints the same 32 bits in three readings, since a variable's type is not known here: 0x3F800000
// is the integer 1065353216 and the single 1.0.
void VariableLine(const LineOut& out, const char* szName, uint32_t dwBits)
{
    char szFloat[FIELD_SIZE];
    FormatSingle(szFloat, sizeof szFloat, dwBits);
    // Eleven columns hold the longest integer, -2147483648.
    Emit(out, "  %-8s  0x%08X  %11d  %s", szName, dwBits, static_cast<int32_t>(dwBits), szFloat);
}

void ComposeLastThread(const ScriptSnapshot& script, const LineOut& out)
{
    Emit(out, "%s", "");
    if (script.dwLastThread == 0) {
        Emit(out, "Thread of the last command: none (no script command ran through the hook)");
        return;
    }
    // From here on lastThread is used, and it holds a record only when this flag is set.
    if (!script.bHaveLastThread) {
        Emit(out, "Thread of the last command: 0x%08X, its record could not be read", script.dwLastThread);
        return;
    }
    const ScriptThread& thread = script.lastThread;
    char szName[FIELD_SIZE], szWhere[FIELD_SIZE];
    QuotedName(szName, sizeof szName, thread.szName);
    Emit(out, "Thread of the last command: %s (0x%08X)", szName, script.dwLastThread);
    // Guards the index nHistory - 1, which would wrap on an empty history. The command comes from
    // the history, the instruction below from the thread's record, so the two addresses can
    // differ.
    if (script.nHistory > 0) {
        const HistoryEntry& last = script.aHistory[script.nHistory - 1].entry;
        ScriptLocationText(szWhere, sizeof szWhere, last.dwInstruction);
        Emit(out, "  Last command:   %04X at 0x%08X, %s", last.dwOpcode, last.dwInstruction, szWhere);
    }
    // szWhere is filled anew for each line, so each location must be written out before the next
    // is formatted.
    ScriptLocationText(szWhere, sizeof szWhere, thread.dwInstructionAddress);
    Emit(out, "  Instruction:    0x%08X, %s (where the thread stood at the crash)", thread.dwInstructionAddress,
         szWhere);
    ScriptLocationText(szWhere, sizeof szWhere, thread.dwBaseInstructionAddress);
    Emit(out, "  Script start:   0x%08X, %s", thread.dwBaseInstructionAddress, szWhere);
    ComposeGosubStack(thread, out);
    Emit(out, "  Mission:        %s", thread.bMission != 0 ? "yes" : "no");
    Emit(out, "  Wake-up time:   %u ms of game time", thread.dwWakeUpTime);
    Emit(out, "  Variable  Bits              Int32  Float");
    for (size_t i = 0; i < LOCAL_VARIABLES; ++i) {
        char szVariable[FIELD_SIZE];
        FormatText(szVariable, sizeof szVariable, "%u@", static_cast<unsigned>(i));
        VariableLine(out, szVariable, thread.adwLocals[i]);
    }
    VariableLine(out, "TIMERA", thread.adwTimers[0]);
    VariableLine(out, "TIMERB", thread.adwTimers[1]);
}

// The whole record lies in the area that holds the main script's threads.
bool InThreadArea(uint32_t dwRecord)
{
    // The unsigned subtraction lets one comparison check both ends: a record 4 bytes below the
    // area gives offset 0xFFFFFFFC and fails. Taking off the record's size makes its last byte
    // count too, so the highest address that passes is SCRIPT_THREADS_END - sizeof(ScriptThread).
    const uint32_t dwOffset = dwRecord - SCRIPT_THREADS_BEGIN;
    return dwOffset <= SCRIPT_THREADS_END - SCRIPT_THREADS_BEGIN - sizeof(ScriptThread);
}

void ComposeActiveList(const ActiveList& list, const LineOut& out)
{
    Emit(out, "%s", "");
    if (list.end == ActiveListEnd::NOT_READ) {
        Emit(out, "Running scripts: the list's start at 0x%08X could not be read", ACTIVE_SCRIPTS);
        return;
    }
    // No threads alone does not mean an empty list: if the first record was unreadable, the count
    // is 0 too, and the code must go on to the note that says so.
    if (list.nThreads == 0 && list.end == ActiveListEnd::END) {
        Emit(out, "Running scripts: none (the list at 0x%08X is empty)", ACTIVE_SCRIPTS);
        return;
    }
    Emit(out, "Running scripts (%u, in the order of the list at 0x%08X)", static_cast<unsigned>(list.nThreads),
         ACTIVE_SCRIPTS);
    Emit(out, "  Record      Name          Instruction  Location                  Record in          Mission  Wake-up (ms)");
    for (size_t i = 0; i < list.nThreads; ++i) {
        const ActiveThread& thread = list.aThreads[i];
        char szName[FIELD_SIZE], szWhere[FIELD_SIZE];
        QuotedName(szName, sizeof szName, thread.record.szName);
        ScriptLocationText(szWhere, sizeof szWhere, thread.record.dwInstructionAddress);
        // The "Record in" column is inferred from the record's address alone.
        Emit(out, "  0x%08X  %-12s  0x%08X   %-24s  %-17s  %-7s  %u", thread.dwAddress, szName,
             thread.record.dwInstructionAddress, szWhere,
             InThreadArea(thread.dwAddress) ? "the thread area" : "script extender", thread.record.bMission != 0 ? "yes" : "no",
             thread.record.dwWakeUpTime);
    }
    // The records walked before the stop are already listed, so the note on why the walk ended
    // follows them.
    switch (list.end) {
    case ActiveListEnd::UNREADABLE:
        Emit(out, "  (the list breaks off: the record at 0x%08X could not be read)", list.dwStop);
        break;
    case ActiveListEnd::LOOP:
        Emit(out, "  (the list loops: the last record links back to 0x%08X, listed above; walked no further)",
             list.dwStop);
        break;
    case ActiveListEnd::LINK_LIMIT:
        Emit(out, "  (the walk stopped at its bound of %u records; the list goes on at 0x%08X)",
             static_cast<unsigned>(MAX_ACTIVE_LINKS), list.dwStop);
        break;
    // NOT_READ has returned above, and a list that reached its end needs no note.
    case ActiveListEnd::NOT_READ:
    case ActiveListEnd::END:
        break;
    }
}

} // namespace

void ComposeScriptSection(const ScriptSnapshot& script, GameBuild build, const LineOut& out)
{
    Emit(out, "%s", "");
    // The script data is tied to addresses known for this one build, so for another nothing of the
    // snapshot is printed.
    if (build != GameBuild::V10_US) {
        Emit(out, "Script engine: skipped: not the game's build whose script-engine addresses scmcrash knows (see Game build)");
        return;
    }
    Emit(out, "Script engine (main.scm+offset: the offset in main.scm; mission+offset: from the loaded mission's start)");
    ComposeHistory(script, out);
    ComposeLastThread(script, out);
    ComposeActiveList(script.active, out);
}
