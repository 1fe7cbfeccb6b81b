/*
 * Sums up the process's address space by stepping from region to region with VirtualQuery.
 * WalkAddressSpace does the stepping and hands each region to a callback; TakeMemoryFacts runs it
 * with CountRegion, which adds to the caller's MemoryFacts through the FactsWalk context. The sums
 * are added to and not cleared here, so they must be zero beforehand.
 */
#include "win/AddressSpace.h"

#include "win/CheckedRead.h"

namespace {

struct FactsWalk {
    MemoryFacts* pMemory;
    uint32_t     dwHighest;
};

// Each region clipped to the highest address a program may use; the walk ends at that address.
bool CountRegion(const MEMORY_BASIC_INFORMATION& mbi, uint32_t dwAt, void* pContext)
{
    FactsWalk& walk = *static_cast<FactsWalk*>(pContext);
    MemoryFacts& memory = *walk.pMemory;
    // Taking the last byte instead of the end keeps a region that ends at 2^32 from wrapping to 0.
    const uint32_t dwRegionLast = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(mbi.BaseAddress) + mbi.RegionSize - 1);
    const uint32_t dwLast = dwRegionLast < walk.dwHighest ? dwRegionLast : walk.dwHighest;
    // Measured from the walk's position, not the region's base; both ends are included, hence the
    // + 1.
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
    return dwLast < walk.dwHighest;
}

} // namespace

bool WalkAddressSpace(uint32_t dwFrom, bool (*pfnRegion)(const MEMORY_BASIC_INFORMATION& mbi, uint32_t dwAt, void* pContext),
                      void* pContext, size_t& nRegions)
{
    uint32_t dwAt = dwFrom;
    for (nRegions = 0; nRegions < MAX_REGIONS;) {
        MEMORY_BASIC_INFORMATION mbi;
        if (VirtualQuery(AddressPointer(dwAt), &mbi, sizeof mbi) != sizeof mbi)
            return false;
        ++nRegions;
        if (!pfnRegion(mbi, dwAt, pContext))
            return true;
        // The last region may end at 2^32, where the next address wraps to 0.
        const uint32_t dwNext = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(mbi.BaseAddress) + mbi.RegionSize);
        // An address that does not rise would repeat regions, so it ends the walk as complete.
        if (mbi.RegionSize == 0 || dwNext <= dwAt)
            return true;
        dwAt = dwNext;
    }
    return false;
}

void TakeMemoryFacts(MemoryFacts& memory)
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const uint32_t dwLowest = PointerAddress(info.lpMinimumApplicationAddress);
    FactsWalk walk = { &memory, PointerAddress(info.lpMaximumApplicationAddress) };
    memory.dwTotal = walk.dwHighest - dwLowest + 1;
    size_t nRegions = 0;
    memory.bWalkCut = !WalkAddressSpace(dwLowest, CountRegion, &walk, nRegions);
    // A walk cut after its first region still counts: its partial sums stand, with bWalkCut set.
    memory.bHaveWalk = nRegions > 0;
}
