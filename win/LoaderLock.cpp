#include "win/LoaderLock.h"

#include <cstdint>

#include "win/CheckedRead.h"
#include "win/NtLayout.h"

CRITICAL_SECTION* TryTakeLoaderLock()
{
    uint32_t dwPeb = 0;
    uint32_t dwLock = 0;
    if (!ReadStruct(CurrentThreadBlock() + TEB_PEB, dwPeb) || !ReadStruct(dwPeb + PEB_LOADER_LOCK, dwLock) || dwLock == 0)
        return nullptr;
    CRITICAL_SECTION probe;
    CRITICAL_SECTION* pLock = static_cast<CRITICAL_SECTION*>(AddressPointer(dwLock));
    if (!ReadStruct(dwLock, probe) || !TryEnterCriticalSection(pLock))
        return nullptr;
    return pLock;
}
