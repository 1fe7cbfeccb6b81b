#include "win/CheckedRead.h"

#include <cstring>

namespace {

constexpr uint32_t PAGE_BYTES = 4096;
constexpr size_t MAX_COMMITTED_REGIONS = 256;   // a stack is one region; a few more for split protections
constexpr size_t KEPT_BLOCKS = 16;
constexpr uint32_t BLOCK_BYTES = 4 * PAGE_BYTES;   // what one read takes at most, aligned to its size
constexpr size_t MAX_KEPT_READ = 2 * PAGE_BYTES;   // larger reads go to the system as they are

// One call of the system's read; false when any byte of it could not be read.
bool ReadWhole(uint32_t dwAddress, void* pDest, size_t nBytes)
{
    SIZE_T nRead = 0;
    return ReadProcessMemory(GetCurrentProcess(), AddressPointer(dwAddress), pDest, nBytes, &nRead) && nRead == nBytes;
}

// The blocks that one thread's run of small reads took whole, while it keeps them (KeepReadPages).
struct BlockCache {
    DWORD dwThread;       // 0: none kept
    size_t nNext;         // the slot the next block takes, round robin
    uint32_t adwStart[KEPT_BLOCKS];
    uint32_t adwSize[KEPT_BLOCKS];   // 0: the slot is empty
    uint8_t aabBytes[KEPT_BLOCKS][BLOCK_BYTES];
};
BlockCache g_cache;

// The pages that one read may take for dwPage: its aligned block, from the block's start or else from
// the page itself (the query tells a region from where it is asked, onward), as far as one region of
// readable pages in one state runs; the page alone where the query says otherwise.
void BlockAround(uint32_t dwPage, uint32_t& dwStart, uint32_t& dwSize)
{
    dwStart = dwPage;
    dwSize = PAGE_BYTES;
    const uint32_t dwBlock = dwPage & ~(BLOCK_BYTES - 1);
    const uint64_t qwBlockEnd = uint64_t{ dwBlock } + BLOCK_BYTES;
    const uint32_t adwFrom[2] = { dwBlock, dwPage };
    const size_t nAsks = dwBlock == dwPage ? 1 : 2;
    for (size_t i = 0; i < nAsks; ++i) {
        const uint32_t dwFrom = adwFrom[i];
        MEMORY_BASIC_INFORMATION mbi;
        if (VirtualQuery(AddressPointer(dwFrom), &mbi, sizeof mbi) == 0 || !IsReadable(mbi))
            continue;
        const uint64_t qwRegionEnd = reinterpret_cast<uintptr_t>(mbi.BaseAddress) + uint64_t{ mbi.RegionSize };
        const uint64_t qwEnd = qwRegionEnd < qwBlockEnd ? qwRegionEnd : qwBlockEnd;
        if (qwEnd >= uint64_t{ dwPage } + PAGE_BYTES) {
            dwStart = dwFrom;
            dwSize = static_cast<uint32_t>(qwEnd - dwFrom);
            return;
        }
    }
}

// The kept copy of the page at dwPage, read now with its block when it is not kept yet; nullptr when
// it cannot be read whole.
const uint8_t* KeptPage(uint32_t dwPage)
{
    for (size_t i = 0; i < KEPT_BLOCKS; ++i)
        if (dwPage - g_cache.adwStart[i] < g_cache.adwSize[i])
            return g_cache.aabBytes[i] + (dwPage - g_cache.adwStart[i]);
    if (dwPage > 0xFFFFFFFFu - PAGE_BYTES)
        return nullptr;
    const size_t nSlot = g_cache.nNext;
    g_cache.adwSize[nSlot] = 0;
    uint32_t dwStart;
    uint32_t dwSize;
    BlockAround(dwPage, dwStart, dwSize);
    // A block whose read fails (a page of it gone meanwhile) leaves the page alone to try.
    if (!ReadWhole(dwStart, g_cache.aabBytes[nSlot], dwSize)) {
        dwStart = dwPage;
        dwSize = PAGE_BYTES;
        if (!ReadWhole(dwPage, g_cache.aabBytes[nSlot], PAGE_BYTES))
            return nullptr;
    }
    g_cache.adwStart[nSlot] = dwStart;
    g_cache.adwSize[nSlot] = dwSize;
    g_cache.nNext = (nSlot + 1) % KEPT_BLOCKS;
    return g_cache.aabBytes[nSlot] + (dwPage - dwStart);
}

// A small read of the keeping thread, page by page from the kept copies; the bytes it copied.
size_t ReadKept(uint32_t dwAddress, void* pDest, size_t nBytes)
{
    size_t nDone = 0;
    while (nDone < nBytes) {
        const uint32_t dwAt = dwAddress + static_cast<uint32_t>(nDone);
        const uint32_t dwPage = dwAt & ~(PAGE_BYTES - 1);
        const uint8_t* pbPage = KeptPage(dwPage);
        if (pbPage == nullptr)
            break;
        const size_t nPageLeft = PAGE_BYTES - (dwAt - dwPage);
        const size_t nPart = nBytes - nDone < nPageLeft ? nBytes - nDone : nPageLeft;
        memcpy(static_cast<uint8_t*>(pDest) + nDone, pbPage + (dwAt - dwPage), nPart);
        nDone += nPart;
    }
    return nDone;
}

} // namespace

void KeepReadPages(bool bKeep)
{
    for (uint32_t& dwSize : g_cache.adwSize)
        dwSize = 0;
    g_cache.nNext = 0;
    g_cache.dwThread = bKeep ? GetCurrentThreadId() : 0;
}

bool IsReadable(const MEMORY_BASIC_INFORMATION& mbi)
{
    constexpr DWORD READABLE = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                               PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    return mbi.State == MEM_COMMIT && (mbi.Protect & (PAGE_GUARD | PAGE_NOACCESS)) == 0 && (mbi.Protect & READABLE) != 0;
}

bool IsExecutable(const MEMORY_BASIC_INFORMATION& mbi)
{
    return (mbi.Protect & (PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY)) != 0;
}

size_t ReadMemory(uint32_t dwAddress, void* pDest, size_t nBytes)
{
    if (nBytes > 0xFFFFFFFFu - dwAddress)
        nBytes = 0xFFFFFFFFu - dwAddress;
    // A page that its block and then itself failed to read whole would fail again as it is.
    if (g_cache.dwThread != 0 && g_cache.dwThread == GetCurrentThreadId() && nBytes <= MAX_KEPT_READ)
        return ReadKept(dwAddress, pDest, nBytes);
    if (nBytes == 0 || ReadWhole(dwAddress, pDest, nBytes))
        return nBytes;
    // A failed read may tell nothing of how far it came: page by page, up to the first that fails.
    size_t nDone = 0;
    while (nDone < nBytes) {
        const uint32_t dwAt = dwAddress + static_cast<uint32_t>(nDone);
        const size_t nPageLeft = PAGE_BYTES - (dwAt & (PAGE_BYTES - 1));
        const size_t nPart = nBytes - nDone < nPageLeft ? nBytes - nDone : nPageLeft;
        if (!ReadWhole(dwAt, static_cast<uint8_t*>(pDest) + nDone, nPart))
            break;
        nDone += nPart;
    }
    return nDone;
}

size_t CopyReadable(uint32_t dwAddress, void* pDest, size_t nBytes)
{
    // The regions that VirtualQuery reports are runs of pages in one state: each is read whole.
    if (nBytes > 0xFFFFFFFFu - dwAddress)
        nBytes = 0xFFFFFFFFu - dwAddress;
    size_t nDone = 0;
    while (nDone < nBytes) {
        const uint32_t dwAt = dwAddress + static_cast<uint32_t>(nDone);
        MEMORY_BASIC_INFORMATION mbi;
        if (VirtualQuery(AddressPointer(dwAt), &mbi, sizeof mbi) == 0 || !IsReadable(mbi))
            break;
        const uintptr_t nRegionLeft = reinterpret_cast<uintptr_t>(mbi.BaseAddress) + mbi.RegionSize - dwAt;
        const size_t nPart = nBytes - nDone < nRegionLeft ? nBytes - nDone : nRegionLeft;
        const size_t nRead = ReadMemory(dwAt, static_cast<uint8_t*>(pDest) + nDone, nPart);
        nDone += nRead;
        if (nRead < nPart)
            break;
    }
    return nDone;
}

bool ReadImageHeaders(uint32_t dwBase, IMAGE_NT_HEADERS32& nt)
{
    IMAGE_DOS_HEADER dos;
    return ReadStruct(dwBase, dos) && dos.e_magic == IMAGE_DOS_SIGNATURE &&
           ReadStruct(dwBase + static_cast<uint32_t>(dos.e_lfanew), nt) && nt.Signature == IMAGE_NT_SIGNATURE;
}

uint32_t CommittedEnd(uint32_t dwAddress, uint32_t dwEnd)
{
    uint32_t dwAt = dwAddress;
    const void* pAllocation = nullptr;
    for (size_t nRegions = 0; dwAt < dwEnd && nRegions < MAX_COMMITTED_REGIONS; ++nRegions) {
        MEMORY_BASIC_INFORMATION mbi;
        if (VirtualQuery(AddressPointer(dwAt), &mbi, sizeof mbi) == 0 || mbi.State != MEM_COMMIT ||
            (pAllocation != nullptr && mbi.AllocationBase != pAllocation))
            break;
        pAllocation = mbi.AllocationBase;
        const uint64_t qwRegionEnd = reinterpret_cast<uintptr_t>(mbi.BaseAddress) + uint64_t{ mbi.RegionSize };
        dwAt = qwRegionEnd < dwEnd ? static_cast<uint32_t>(qwRegionEnd) : dwEnd;
    }
    return dwAt;
}

bool ReadImageDirectory(uint32_t dwBase, size_t nIndex, IMAGE_DATA_DIRECTORY& directory)
{
    IMAGE_NT_HEADERS32 nt;
    if (!ReadImageHeaders(dwBase, nt) || nt.OptionalHeader.NumberOfRvaAndSizes <= nIndex)
        return false;
    directory = nt.OptionalHeader.DataDirectory[nIndex];
    return directory.VirtualAddress != 0;
}
