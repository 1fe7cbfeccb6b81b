#include "win/AddressSpace.h"

#include <windows.h>

#include "win/CheckedRead.h"

namespace {

constexpr size_t MAX_REGIONS = 65536;   // a heavily modded game has some thousands

} // namespace

void TakeMemoryFacts(MemoryFacts& memory)
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const uint32_t dwLowest = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(info.lpMinimumApplicationAddress));
    const uint32_t dwHighest = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(info.lpMaximumApplicationAddress));
    memory.dwTotal = dwHighest - dwLowest + 1;

    // Region by region, each clipped to the highest address; the last may end at 2^32, where the
    // next address wraps to 0.
    uint32_t dwAt = dwLowest;
    size_t nRegions = 0;
    for (; dwAt != 0 && dwAt <= dwHighest && nRegions < MAX_REGIONS; ++nRegions) {
        MEMORY_BASIC_INFORMATION mbi;
        if (VirtualQuery(AddressPointer(dwAt), &mbi, sizeof mbi) == 0)
            break;
        const uint32_t dwRegionLast = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(mbi.BaseAddress) + mbi.RegionSize - 1);
        const uint32_t dwLast = dwRegionLast < dwHighest ? dwRegionLast : dwHighest;
        const uint32_t dwSize = dwLast - dwAt + 1;
        if (mbi.State == MEM_FREE) {
            memory.dwFree += dwSize;
            if (dwSize > memory.dwLargestFree) {
                memory.dwLargestFree = dwSize;
                memory.dwLargestFreeBase = dwAt;
            }
        } else if (mbi.State == MEM_COMMIT && mbi.Type == MEM_PRIVATE) {
            memory.dwPrivate += dwSize;
        }
        dwAt = dwLast + 1;
    }
    memory.bHaveWalk = nRegions > 0;
    memory.bWalkCut = dwAt != 0 && dwAt <= dwHighest;
}
