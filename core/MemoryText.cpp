#include "core/MemoryText.h"

#include "core/TextFormat.h"

namespace {

constexpr uint64_t MEBIBYTE = 1024 * 1024;

// MiB with one decimal, rounded down; a 32-bit address space has at most 40960 tenths of one.
void MebibyteText(char* pszBuf, size_t nSize, uint64_t qwBytes)
{
    const unsigned nTenths = static_cast<unsigned>(qwBytes * 10 / MEBIBYTE);
    FormatText(pszBuf, nSize, "%u.%u MiB", nTenths / 10, nTenths % 10);
}

} // namespace

void ComposeMemory(TextSink& sink, const CrashSnapshot& snap)
{
    const MemoryFacts& memory = snap.detail.memory;
    EmptyLine(sink);
    Line(sink, "Memory");
    if (!memory.bHaveWalk) {
        Line(sink, "  Address space:  could not be walked");
    } else {
        char szTotal[32], szFree[32], szLargest[32], szPrivate[32];
        MebibyteText(szTotal, sizeof szTotal, memory.qwTotal);
        MebibyteText(szFree, sizeof szFree, memory.qwFree);
        MebibyteText(szLargest, sizeof szLargest, memory.qwLargestFree);
        MebibyteText(szPrivate, sizeof szPrivate, memory.qwPrivate);
        Line(sink, "  Address space:  %s free of %s", szFree, szTotal);
        Line(sink, "  Largest free:   %s at 0x%08X", szLargest, memory.dwLargestFreeBase);
        Line(sink, "  Private bytes:  %s (heaps, stacks, allocations)", szPrivate);
        if (memory.bWalkCut)
            Line(sink, "  (the walk ended early: the figures cover the lower part)");
    }
    if (!memory.bHaveLargeAddressAware)
        Line(sink, "  Large address:  unknown: the executable's header is unreadable");
    else if (memory.bLargeAddressAware)
        Line(sink, "  Large address:  aware: the game may use more than 2 GiB");
    else
        Line(sink, "  Large address:  not aware: the game can use 2 GiB at most");
}
