/*
 * Relates dump type flags, dump streams and their names, and writes the note on how the dump
 * turned out. All of it rests on one table, in which a part's index is also its bit number, so a
 * mask from DumpStreamBit or DumpStreamsAskedFor can be turned back into names by PartNames.
 * ComposeDumpNote writes one line for a failure, or the accepted type followed by what was left
 * out and what was added.
 */
#include "core/DumpType.h"

#include <cstring>
#include <iterator>

#include "core/DiskFull.h"
#include "core/TextFormat.h"

namespace {

// What the dump may hold beyond threads, stacks, modules and the exception, richest first.
struct DumpPart {
    uint32_t    dwTypeFlag;     // 0: asked for with every type
    uint32_t    dwStreamType;   // 0: no stream of its own (memory ranges in the memory list)
    const char* szName;
};

// The order sets both the bits and the order of names in the note: the comment is bit 0, handle
// data bit 5. Moving an entry changes the masks, and a 32-bit mask has room for 32 entries.
const DumpPart g_dumpParts[] = {
    { 0, COMMENT_STREAM_A, "the text of errordump.txt as comment" },
    { DUMP_WITH_INDIRECT_MEMORY, 0, "indirectly referenced memory" },
    { DUMP_WITH_FULL_MEMORY_INFO, MEMORY_INFO_LIST_STREAM, "full memory information" },
    { DUMP_WITH_THREAD_INFO, THREAD_INFO_LIST_STREAM, "thread information" },
    { DUMP_WITH_UNLOADED_MODULES, UNLOADED_MODULE_LIST_STREAM, "unloaded modules" },
    { DUMP_WITH_HANDLE_DATA, HANDLE_DATA_STREAM, "handle data" },
};

constexpr const char* NOTE_START = "\r\nMinidump:         ";

uint32_t PartBit(size_t nPart)
{
    return 1u << nPart;
}

// The names of the parts whose bits are set, separated by commas, into szNames.
void PartNames(char* pszNames, size_t nSize, uint32_t dwBits)
{
    // Ends the string before the loop, which measures it to find where to append and whether a
    // comma is due.
    pszNames[0] = '\0';
    for (size_t i = 0; i < std::size(g_dumpParts); ++i) {
        if ((dwBits & PartBit(i)) == 0)
            continue;
        const size_t nLength = strlen(pszNames);
        FormatText(pszNames + nLength, nSize - nLength, "%s%s", nLength == 0 ? "" : ", ", g_dumpParts[i].szName);
    }
}

} // namespace

uint32_t DumpStreamBit(uint32_t dwStreamType)
{
    // The test for 0 matters: indirect memory has stream type 0 in the table, and a lookup of 0
    // would otherwise return its bit.
    for (size_t i = 0; i < std::size(g_dumpParts); ++i)
        if (dwStreamType != 0 && g_dumpParts[i].dwStreamType == dwStreamType)
            return PartBit(i);
    return 0;
}

uint32_t DumpStreamsAskedFor(uint32_t dwType)
{
    uint32_t dwBits = 0;
    // A part counts when its flag has no bit outside dwType. The comment's flag of 0 passes with
    // every type, and parts without a stream are skipped. Type 0x00000800 gives bits 0 and 2, thus
    // 5.
    for (size_t i = 0; i < std::size(g_dumpParts); ++i)
        if (g_dumpParts[i].dwStreamType != 0 && (g_dumpParts[i].dwTypeFlag & ~dwType) == 0)
            dwBits |= PartBit(i);
    return dwBits;
}

void ComposeDumpNote(char* pszBuf, size_t nSize, const DumpOutcome& outcome)
{
    switch (outcome.result) {
    case DumpResult::NO_WRITER:
        FormatText(pszBuf, nSize, "%snone: dbghelp.dll could not be loaded\r\n", NOTE_START);
        return;
    case DumpResult::LOADER_LOCKED:
        FormatText(pszBuf, nSize, "%snone: another thread holds the loader's lock\r\n", NOTE_START);
        return;
    case DumpResult::NO_FILE:
        FormatText(pszBuf, nSize, "%snone: errordump.dmp could not be created (error %u)\r\n", NOTE_START,
                   static_cast<unsigned>(outcome.dwError));
        return;
    case DumpResult::WRITER_FAULTED:
        FormatText(pszBuf, nSize,
                   "%snone: dbghelp.dll faulted while it wrote errordump.dmp (exception 0x%08X); the unfinished file "
                   "was removed\r\n",
                   NOTE_START, static_cast<unsigned>(outcome.dwError));
        return;
    case DumpResult::CUT:
        FormatText(pszBuf, nSize,
                   "%snone: dbghelp.dll wrote %u of errordump.dmp's %u bytes, the disk may be full; the cut file "
                   "was removed\r\n",
                   NOTE_START, static_cast<unsigned>(outcome.dwFileBytes), static_cast<unsigned>(outcome.dwNeededBytes));
        return;
    case DumpResult::REFUSED:
        // An error of 0 means that the writer gave none, so no code is printed. An error of
        // 0x80070070 carries system code 112, for which IsDiskFull adds the words about the disk.
        if (outcome.dwError == 0)
            FormatText(pszBuf, nSize, "%snone: dbghelp.dll refused every dump type\r\n", NOTE_START);
        else
            FormatText(pszBuf, nSize, "%snone: dbghelp.dll refused every dump type (error 0x%08X%s)\r\n", NOTE_START,
                       static_cast<unsigned>(outcome.dwError), IsDiskFull(outcome.dwError) ? ", the disk is full" : "");
        return;
    case DumpResult::WRITTEN:
        break;
    }

    // The parts that the type asks for; the comment is not a type's, so it is left out of the type's names.
    uint32_t dwAsked = 0;
    // Goes by the type flags, not the streams, so indirect memory is named here although it has no
    // stream to check.
    for (size_t i = 0; i < std::size(g_dumpParts); ++i)
        if (g_dumpParts[i].dwTypeFlag != 0 && (outcome.dwType & g_dumpParts[i].dwTypeFlag) != 0)
            dwAsked |= PartBit(i);
    // 256 bytes; all six names with their separators take 142 characters.
    char szNames[DUMP_NOTE_SIZE / 4];
    PartNames(szNames, sizeof szNames, dwAsked);
    FormatText(pszBuf, nSize, "%serrordump.dmp, type 0x%08X: threads, stacks, modules, exception%s%s\r\n", NOTE_START,
               outcome.dwType, szNames[0] == '\0' ? "" : ", ", szNames);

    size_t nLength = strlen(pszBuf);
    if (outcome.dwStreamsMissing != 0) {
        // The buffer can be used again because the type's names are already in the note.
        PartNames(szNames, sizeof szNames, outcome.dwStreamsMissing);
        FormatText(pszBuf + nLength, nSize - nLength, "  Left out:       %s (dbghelp.dll did not write them)\r\n",
                   szNames);
        // Measured again so that the next line goes after this one and does not overwrite it.
        nLength = strlen(pszBuf);
    }
    if (outcome.bMemoryInfoAdded)
        FormatText(pszBuf + nLength, nSize - nLength,
                   "  Added:          full memory information, from scmcrash's own walk of the address space\r\n");
}
