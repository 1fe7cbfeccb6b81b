/*
 * Writes the report's memory part from figures already gathered in the snapshot. The address space
 * walk and the executable's header are separate sources, so either can be missing while the other
 * is still reported.
 */
#include "core/MemoryText.h"

#include "core/TextFormat.h"

namespace {

constexpr uint16_t LARGE_ADDRESS_AWARE = 0x0020;   // IMAGE_FILE_LARGE_ADDRESS_AWARE of the file header

// MiB with one decimal, rounded down, from whole KiB: 32-bit arithmetic for any 32-bit figure.
void MebibyteText(char* pszBuf, size_t nSize, uint32_t dwBytes)
{
    // Going down to KiB first keeps the product within 32 bits: even 0xFFFFFFFF gives 4194303 *
    // 10. For 1600000 bytes it is 1562 KiB, then 15620 >> 10 = 15 tenths, printed as "1.5 MiB".
    const uint32_t dwTenths = (dwBytes >> 10) * 10 >> 10;
    FormatText(pszBuf, nSize, "%u.%u MiB", dwTenths / 10, dwTenths % 10);
}

} // namespace

void ComposeMemory(TextSink& sink, const CrashSnapshot& snap)
{
    const MemoryFacts& memory = snap.memory;
    EmptyLine(sink);
    Line(sink, "Memory");
    if (!memory.bHaveWalk) {
        Line(sink, "  Address space:  could not be walked");
    } else {
        char szTotal[32], szFree[32], szLargest[32], szPrivate[32];
        MebibyteText(szTotal, sizeof szTotal, memory.dwTotal);
        MebibyteText(szFree, sizeof szFree, memory.dwFree);
        MebibyteText(szLargest, sizeof szLargest, memory.dwLargestFree);
        MebibyteText(szPrivate, sizeof szPrivate, memory.dwPrivate);
        Line(sink, "  Address space:  %s free of %s", szFree, szTotal);
        Line(sink, "  Largest free:   %s at 0x%08X", szLargest, memory.dwLargestFreeBase);
        Line(sink, "  Private bytes:  %s", szPrivate);
        if (memory.bWalkCut)
            Line(sink, "  (the walk ended early)");
    }
    // A header that was not read is reported as unknown, since its flag bits would otherwise pass
    // for "not aware".
    if (!snap.host.bHaveHeader)
        Line(sink, "  Large address:  unknown");
    else if ((snap.host.wCharacteristics & LARGE_ADDRESS_AWARE) != 0)
        Line(sink, "  Large address:  aware");
    else
        Line(sink, "  Large address:  not aware: 2 GiB at most");
}
