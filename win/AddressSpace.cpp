#include "win/AddressSpace.h"

#include <windows.h>

#include "win/CheckedRead.h"

namespace {

constexpr size_t MAX_REGIONS = 65536;   // a heavily modded game has some thousands

} // namespace

void TakeMemoryFacts(MemoryFacts& memory, uint32_t dwImageBase)
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const uint64_t qwLowest = reinterpret_cast<uintptr_t>(info.lpMinimumApplicationAddress);
    const uint64_t qwEnd = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(info.lpMaximumApplicationAddress)) + 1;
    memory.qwTotal = qwEnd - qwLowest;

    uint64_t qwAt = qwLowest;
    size_t nRegions = 0;
    for (; qwAt < qwEnd && nRegions < MAX_REGIONS; ++nRegions) {
        MEMORY_BASIC_INFORMATION mbi;
        if (VirtualQuery(AddressPointer(static_cast<uint32_t>(qwAt)), &mbi, sizeof mbi) == 0)
            break;
        const uint64_t qwBase = reinterpret_cast<uintptr_t>(mbi.BaseAddress);
        const uint64_t qwRegionEnd = qwBase + mbi.RegionSize < qwEnd ? qwBase + mbi.RegionSize : qwEnd;
        if (qwRegionEnd <= qwAt)
            break;
        const uint64_t qwSize = qwRegionEnd - qwAt;
        if (mbi.State == MEM_FREE) {
            memory.qwFree += qwSize;
            if (qwSize > memory.qwLargestFree) {
                memory.qwLargestFree = qwSize;
                memory.dwLargestFreeBase = static_cast<uint32_t>(qwAt);
            }
        } else if (mbi.State == MEM_COMMIT && mbi.Type == MEM_PRIVATE) {
            memory.qwPrivate += qwSize;
        }
        qwAt = qwRegionEnd;
    }
    memory.bHaveWalk = nRegions > 0;
    memory.bWalkCut = qwAt < qwEnd;

    IMAGE_DOS_HEADER dos;
    IMAGE_FILE_HEADER file;
    if (ReadStruct(dwImageBase, dos) && dos.e_magic == IMAGE_DOS_SIGNATURE &&
        ReadStruct(dwImageBase + static_cast<uint32_t>(dos.e_lfanew) + sizeof(DWORD), file)) {
        memory.bHaveLargeAddressAware = true;
        memory.bLargeAddressAware = (file.Characteristics & IMAGE_FILE_LARGE_ADDRESS_AWARE) != 0;
    }
}
