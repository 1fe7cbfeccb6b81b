#include "win/StackScan.h"

#include "core/CodeForms.h"
#include "core/Modules.h"
#include "win/CheckedRead.h"

namespace {

constexpr uint32_t SCAN_MAX_BYTES = 1024 * 1024;       // the stack scan's bound
constexpr uint32_t SCAN_OUTSIDE_BYTES = 64 * 1024;     // ... when ESP lies outside the thread's stack

uint32_t g_adwScanChunk[1024];

// The code bytes right before a possible return address, up to LONGEST_CALL of them, taken only
// from executable memory that also holds the address itself; returns how many were copied.
size_t CopyCodeBefore(uint32_t dwReturn, uint8_t* pbCode)
{
    MEMORY_BASIC_INFORMATION mbi;
    if (dwReturn == 0 || VirtualQuery(AddressPointer(dwReturn - 1), &mbi, sizeof mbi) == 0 || !IsReadable(mbi) ||
        !IsExecutable(mbi))
        return 0;
    const uint32_t dwRegion = PointerAddress(mbi.BaseAddress);
    if (dwReturn - dwRegion >= mbi.RegionSize)
        return 0;
    const size_t nBytes = dwReturn - dwRegion < LONGEST_CALL ? dwReturn - dwRegion : LONGEST_CALL;
    return ReadMemory(dwReturn - static_cast<uint32_t>(nBytes), pbCode, nBytes) == nBytes ? nBytes : 0;
}

bool IsLikelyReturnAddress(const CrashSnapshot& snap, uint32_t dwValue)
{
    if (FindModule(snap.aModules, snap.nModules, dwValue) == nullptr)
        return false;
    uint8_t abCode[LONGEST_CALL];
    const size_t nBytes = CopyCodeBefore(dwValue, abCode);
    return EndsWithCall(abCode, nBytes);
}

} // namespace

// Scans from ESP towards the stack's base for likely return addresses, a chunk at a time. The base
// is the thread block's only as far as committed memory runs up from ESP: a block overwritten with
// a base far above would have the scan run through whatever lies beyond the stack.
void ScanStack(CrashSnapshot& snap)
{
    const bool bOnStack = snap.bHaveStackLimits && snap.registers.general.dwEsp >= snap.dwStackLimit && snap.registers.general.dwEsp < snap.dwStackBase;
    const uint32_t dwStart = snap.registers.general.dwEsp & ~3u;
    const uint32_t dwBound = bOnStack ? SCAN_MAX_BYTES : SCAN_OUTSIDE_BYTES;
    const uint32_t dwRoom = 0xFFFFFFFCu - dwStart;
    uint32_t dwEnd = dwStart + (dwRoom < dwBound ? dwRoom : dwBound);
    const uint32_t dwBase = bOnStack ? CommittedEnd(dwStart, snap.dwStackBase) : 0;
    const bool bToBase = bOnStack && dwBase - dwStart <= dwBound;
    if (bToBase)
        dwEnd = dwBase;

    uint32_t dwAt = dwStart;
    while (dwAt < dwEnd) {
        const size_t nWanted = dwEnd - dwAt < sizeof g_adwScanChunk ? dwEnd - dwAt : sizeof g_adwScanChunk;
        const size_t nRead = CopyReadable(dwAt, g_adwScanChunk, nWanted) & ~size_t{ 3 };
        for (size_t i = 0; i < nRead / 4; ++i) {
            if (!IsLikelyReturnAddress(snap, g_adwScanChunk[i]))
                continue;
            const uint32_t dwSlot = dwAt + static_cast<uint32_t>(i * 4);
            snap.aFrames[snap.nFrames++] = { dwSlot, g_adwScanChunk[i] };
            if (snap.nFrames == MAX_STACK_FRAMES) {
                snap.scanEnd = ScanEnd::FRAME_LIMIT;
                snap.dwScanStop = dwSlot + 4;
                return;
            }
        }
        dwAt += static_cast<uint32_t>(nRead);
        if (nRead < nWanted) {
            snap.scanEnd = dwAt == dwStart ? ScanEnd::NOT_RUN : ScanEnd::UNREADABLE;
            snap.dwScanStop = dwAt;
            return;
        }
    }
    snap.scanEnd = bToBase ? ScanEnd::STACK_BASE : ScanEnd::SIZE_LIMIT;
    snap.dwScanStop = dwAt;
}
