#include "win/CheckedRead.h"

#include <cstring>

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

size_t CopyReadable(uint32_t dwAddress, void* pDest, size_t nBytes)
{
    // The regions that VirtualQuery reports are runs of pages in one state: each is checked whole.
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
        memcpy(static_cast<uint8_t*>(pDest) + nDone, AddressPointer(dwAt), nPart);
        nDone += nPart;
    }
    return nDone;
}

bool ReadImageDirectory(uint32_t dwBase, size_t nIndex, IMAGE_DATA_DIRECTORY& directory)
{
    IMAGE_DOS_HEADER dos;
    IMAGE_NT_HEADERS32 nt;
    if (!ReadStruct(dwBase, dos) || dos.e_magic != IMAGE_DOS_SIGNATURE ||
        !ReadStruct(dwBase + static_cast<uint32_t>(dos.e_lfanew), nt) || nt.Signature != IMAGE_NT_SIGNATURE ||
        nt.OptionalHeader.NumberOfRvaAndSizes <= nIndex)
        return false;
    directory = nt.OptionalHeader.DataDirectory[nIndex];
    return directory.VirtualAddress != 0;
}
