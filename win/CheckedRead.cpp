#include "win/CheckedRead.h"

#include <cstring>

namespace {

constexpr uint32_t PAGE_BYTES = 4096;
constexpr size_t MAX_COMMITTED_REGIONS = 256;   // a stack is one region; a few more for split protections
constexpr size_t KEPT_PAGES = 16;
constexpr size_t MAX_KEPT_READ = 2 * PAGE_BYTES;   // larger reads go to the system as they are

// One call of the system's read; false when any byte of it could not be read.
bool ReadWhole(uint32_t dwAddress, void* pDest, size_t nBytes)
{
    SIZE_T nRead = 0;
    return ReadProcessMemory(GetCurrentProcess(), AddressPointer(dwAddress), pDest, nBytes, &nRead) && nRead == nBytes;
}

// The pages that one thread's run of small reads took whole, while it keeps them (KeepReadPages).
struct PageCache {
    DWORD dwThread;       // 0: none kept
    size_t nNext;         // the slot the next page takes, round robin
    uint32_t adwPage[KEPT_PAGES];
    bool abFull[KEPT_PAGES];
    uint8_t aabBytes[KEPT_PAGES][PAGE_BYTES];
};
PageCache g_cache;

// The kept copy of the page at dwPage, read whole now when it is not kept yet; nullptr when it
// cannot be read whole.
const uint8_t* KeptPage(uint32_t dwPage)
{
    for (size_t i = 0; i < KEPT_PAGES; ++i)
        if (g_cache.abFull[i] && g_cache.adwPage[i] == dwPage)
            return g_cache.aabBytes[i];
    if (dwPage > 0xFFFFFFFFu - PAGE_BYTES)
        return nullptr;
    const size_t nSlot = g_cache.nNext;
    g_cache.abFull[nSlot] = false;
    if (!ReadWhole(dwPage, g_cache.aabBytes[nSlot], PAGE_BYTES))
        return nullptr;
    g_cache.adwPage[nSlot] = dwPage;
    g_cache.abFull[nSlot] = true;
    g_cache.nNext = (nSlot + 1) % KEPT_PAGES;
    return g_cache.aabBytes[nSlot];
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
    for (bool& bFull : g_cache.abFull)
        bFull = false;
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
    size_t nKept = 0;
    if (g_cache.dwThread != 0 && g_cache.dwThread == GetCurrentThreadId() && nBytes <= MAX_KEPT_READ) {
        nKept = ReadKept(dwAddress, pDest, nBytes);
        if (nKept == nBytes)
            return nBytes;
        dwAddress += static_cast<uint32_t>(nKept);
        pDest = static_cast<uint8_t*>(pDest) + nKept;
        nBytes -= nKept;
    }
    if (nBytes == 0 || ReadWhole(dwAddress, pDest, nBytes))
        return nKept + nBytes;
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
    return nKept + nDone;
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
