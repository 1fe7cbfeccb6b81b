/*
 * Appends formatted lines to a caller's buffer, tracking the length in a TextSink that EmptySink
 * must set up first. Once a line does not fit, the cut note is written and later lines are
 * dropped.
 */
#include "core/SectionText.h"

#include <cstdarg>
#include <cstring>

#include "core/Modules.h"
#include "core/TextFormat.h"

namespace {

constexpr char CUT_NOTE[] = "(the section ends here: its buffer is full)\r\n";
static_assert(sizeof CUT_NOTE <= CUT_NOTE_ROOM);

} // namespace

TextSink EmptySink(char* pszBuf, size_t nSize)
{
    // Makes the buffer a valid string before the first line; nSize must be at least CUT_NOTE_ROOM
    // for the note to fit.
    pszBuf[0] = '\0';
    return { pszBuf, nSize, 0, false };
}

void Line(TextSink& sink, const char* szFormat, ...)
{
    if (sink.bCut)
        return;
    char szLine[LINE_SIZE];
    va_list args;
    va_start(args, szFormat);
    // Two bytes stay free for the line break appended below.
    FormatTextV(szLine, sizeof szLine - 2, szFormat, args);
    va_end(args);
    strcat(szLine, "\r\n");

    size_t nLine = strlen(szLine);
    // In a buffer of 1000 bytes, a line that ends at length 920 lands and one that ends at 921
    // cuts the section.
    if (sink.nLength + nLine + CUT_NOTE_ROOM > sink.nSize) {
        sink.bCut = true;
        strcpy(sink.pszBuf + sink.nLength, CUT_NOTE);
        sink.nLength += sizeof CUT_NOTE - 1;
        return;
    }
    memcpy(sink.pszBuf + sink.nLength, szLine, nLine + 1);
    sink.nLength += nLine;
}

void EmptyLine(TextSink& sink)
{
    Line(sink, "%s", "");
}

void ModuleOffsetText(char* pszBuf, size_t nSize, const CrashSnapshot& snap, uint32_t dwAddress)
{
    const ModuleEntry* pModule = FindModule(snap.aModules, snap.nModules, dwAddress);
    // Searched only when no loaded module holds the address.
    const UnloadedModule* pUnloaded = pModule == nullptr ? FindUnloaded(snap.unloaded, dwAddress) : nullptr;
    if (pModule != nullptr)
        FormatText(pszBuf, nSize, "%s+0x%X", pModule->szName, dwAddress - pModule->dwBase);
    else if (pUnloaded != nullptr)
        FormatText(pszBuf, nSize, "%s+0x%X, unloaded before the crash (it lay at 0x%08X, 0x%X bytes)",
                   pUnloaded->szName, dwAddress - pUnloaded->dwBase, pUnloaded->dwBase, pUnloaded->dwSize);
    else if (snap.bHaveModules)
        FormatText(pszBuf, nSize, "no module");
    else
        FormatText(pszBuf, nSize, "module unknown (no module list)");
}

const char* Plural(unsigned nCount)
{
    return nCount == 1 ? "" : "s";
}
