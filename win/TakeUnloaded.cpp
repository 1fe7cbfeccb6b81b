/*
 * Copies the loader's list of unloaded DLLs into the snapshot. The call gives only addresses; the
 * size, count and array pointer behind them, and then the entries, go through ReadStruct, and a
 * failed read ends the copying but keeps the entries already taken.
 */
#include "win/TakeUnloaded.h"

#include <windows.h>

#include <cstring>

#include "win/CheckedRead.h"

extern "C" NTSYSAPI VOID NTAPI RtlGetUnloadEventTraceEx(PULONG* ppElementSize, PULONG* ppElementCount, PVOID* ppTrace);

namespace {

constexpr size_t TRACE_NAME_CHARS = 32;
constexpr uint32_t MIN_ENTRY_BYTES = 20 + TRACE_NAME_CHARS * 2;   // Wine's 84, Windows' 92 with its version

// The start of an entry as both systems lay it out.
struct TraceEntry {
    uint32_t dwBase;
    uint32_t dwSize;
    uint32_t dwSequence;
    uint32_t dwTimeStamp;
    uint32_t dwCheckSum;
    wchar_t  wszName[TRACE_NAME_CHARS];
};
static_assert(sizeof(TraceEntry) == MIN_ENTRY_BYTES);

} // namespace

void TakeUnloadedModules(UnloadedModules& unloaded)
{
    unloaded.nModules = 0;
    // The three results are the addresses of the size, the count and the array's pointer, which
    // stays null until the first unload.
    PULONG pElementSize = nullptr;
    PULONG pElementCount = nullptr;
    PVOID pTrace = nullptr;
    RtlGetUnloadEventTraceEx(&pElementSize, &pElementCount, &pTrace);
    uint32_t dwEntryBytes = 0;
    uint32_t nEntries = 0;
    uint32_t dwArray = 0;
    if (!ReadStruct(PointerAddress(pElementSize), dwEntryBytes) || !ReadStruct(PointerAddress(pElementCount), nEntries) ||
        !ReadStruct(PointerAddress(pTrace), dwArray) || dwArray == 0 || dwEntryBytes < MIN_ENTRY_BYTES)
        return;
    // The cap counts slots looked at, not modules kept, so skipped slots use it up too and
    // nModules never passes i.
    for (uint32_t i = 0; i < nEntries && i < MAX_UNLOADED_MODULES; ++i) {
        TraceEntry entry;
        // The stride is the reported size, not sizeof(TraceEntry): at 92 bytes, entry 2 starts at
        // offset 184 and its last 8 bytes go unread.
        if (!ReadStruct(dwArray + i * dwEntryBytes, entry))
            break;
        if (entry.dwBase == 0 || entry.dwSize == 0)
            continue;
        UnloadedModule& module = unloaded.aModules[unloaded.nModules++];
        module.dwBase = entry.dwBase;
        module.dwSize = entry.dwSize;
        module.dwSequence = entry.dwSequence;
        size_t nChars = 0;
        // A name that fills all 32 characters has no terminator, so the array's length bounds the
        // scan.
        while (nChars < TRACE_NAME_CHARS && entry.wszName[nChars] != L'\0')
            ++nChars;
        const int nLength = nChars == 0 ? 0 : WideCharToMultiByte(CP_UTF8, 0, entry.wszName, static_cast<int>(nChars),
                                                                  module.szName, sizeof module.szName - 1, nullptr, nullptr);
        // Given an explicit length, the conversion writes no terminator; the byte held back from
        // its buffer size is for this one.
        module.szName[nLength > 0 ? nLength : 0] = '\0';
        if (nLength <= 0)
            strcpy(module.szName, "a DLL of no name");
    }
}
