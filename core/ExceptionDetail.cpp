/*
 * Writes the report's exception block from the exception record in the snapshot. ComposeException
 * prints the code with its meaning from a table, then adds a line for the codes whose details tell
 * more: an access violation, a C++ throw and a fail-fast. An unreadable record ends the block
 * after one line.
 */
#include "core/ExceptionDetail.h"

#include "core/FreezeFacts.h"
#include "core/PointerPlaces.h"
#include "core/TextFormat.h"

namespace {

constexpr uint32_t ACCESS_VIOLATION = 0xC0000005;
constexpr uint32_t FAIL_FAST = 0xC0000409;

// The common codes, each with a name and what it usually means, for a player and a mod author.
struct CodeMeaning {
    uint32_t    dwCode;
    const char* szText;
};

// Searched from the top for an exact match, so the order of rows is free as long as no code
// appears twice. A code without a row gets MeaningOf's fallback text.
const CodeMeaning g_meanings[] = {
    { 0x80000003, "breakpoint" },
    { ACCESS_VIOLATION, "access violation: a bad or stale pointer" },
    { 0xC000001D, "illegal instruction: a jump into data or damaged code" },
    { 0xC000008D, "x87 denormal operand" },
    { 0xC000008E, "x87 divide by zero" },
    { 0xC000008F, "x87 inexact result" },
    { 0xC0000090, "x87 invalid operation" },
    { 0xC0000091, "x87 overflow" },
    { 0xC0000092, "x87 stack check" },
    { 0xC0000093, "x87 underflow" },
    { 0xC0000094, "integer divide by zero" },
    { 0xC0000095, "integer overflow" },
    { 0xC0000096, "privileged instruction" },
    { 0xC00000FD, "stack overflow: often endless recursion" },
    { 0xC0000374, "heap corruption: an overrun or a double free, often earlier" },
    { FAIL_FAST, "fail-fast: a security check failed" },
    { CXX_EXCEPTION_CODE, "C++ exception (MSVC) that nothing caught" },
    { FREEZE_CODE, "no exception: the game froze, and the player ended it (scmcrash's own code)" },
};

const char* MeaningOf(uint32_t dwCode)
{
    for (const CodeMeaning& meaning : g_meanings)
        if (meaning.dwCode == dwCode)
            return meaning.szText;
    return "not a common code";
}

// Reading, writing or executing, the address, null pointer, the module that holds it.
void ComposeAccess(TextSink& sink, const CrashSnapshot& snap, const ExceptionFacts& e)
{
    // The first parameter is the kind of access and the second the address, so with fewer than two
    // neither can be told.
    if (e.nParams < 2) {
        Line(sink, "  Access:         unknown");
        return;
    }
    // A kind other than 0, 1 or 8 gets the neutral word "accessing" rather than a wrong one.
    const char* szKind = e.adwParams[0] == 0 ? "reading" : e.adwParams[0] == 1 ? "writing"
                         : e.adwParams[0] == 8 ? "executing (data execution prevention)" : "accessing";
    const uint32_t dwAddress = e.adwParams[1];
    char szWhere[LINE_SIZE / 2];
    // Tested first because a field read through a null pointer faults at a small address, such as
    // 0x0000001C, and not at 0 itself. The module text is the last resort, when PointerPlaces
    // returns false.
    if (dwAddress < NULL_POINTER_LIMIT)
        FormatText(szWhere, sizeof szWhere, "a null pointer");
    else if (!PointerPlaces(szWhere, sizeof szWhere, snap, dwAddress))
        ModuleOffsetText(szWhere, sizeof szWhere, snap, dwAddress);
    Line(sink, "  Access:         %s 0x%08X, %s", szKind, dwAddress, szWhere);
}

} // namespace

void ComposeException(TextSink& sink, const CrashSnapshot& snap)
{
    const ExceptionFacts& e = snap.exception;
    EmptyLine(sink);
    Line(sink, "Exception");
    if (!e.bHave) {
        Line(sink, "  Record:         unreadable");
        return;
    }
    Line(sink, "  Code:           0x%08X, %s", e.dwCode, MeaningOf(e.dwCode));
    if (e.dwCode == ACCESS_VIOLATION)
        ComposeAccess(sink, snap, e);
    // The type's name is printed only when throwType says it was read; otherwise the line still
    // appears, as "unreadable".
    if (e.dwCode == CXX_EXCEPTION_CODE)
        Line(sink, "  Thrown type:    %s", e.throwType == ThrowType::READ ? e.szThrowType : "unreadable");
    // Without a parameter the line is left out, since adwParams[0] would then hold nothing from
    // the record.
    if (e.dwCode == FAIL_FAST && e.nParams >= 1)
        Line(sink, "  Fail-fast code: %u", e.adwParams[0]);
}
