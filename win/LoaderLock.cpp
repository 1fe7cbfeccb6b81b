/*
 * Finds the loader's critical section through the process block, caches its address, and tests or
 * takes it without ever waiting. The other functions all get the address from LoaderLockAddress,
 * which searches again as long as no search has succeeded.
 */
#include "win/LoaderLock.h"

#include <cstdint>

#include "win/CheckedRead.h"
#include "win/NtLayout.h"
#include "win/ProcessBlock.h"

namespace {

uint32_t g_dwLoaderLock;   // found once: the process block's pointer to it never changes

// The lock's address, 0 when it cannot be read.
uint32_t LoaderLockAddress()
{
    if (g_dwLoaderLock != 0)
        return g_dwLoaderLock;
    uint32_t dwPeb = 0;
    uint32_t dwLock = 0;
    CRITICAL_SECTION probe;
    // The whole structure must be readable before its address is cached.
    if (!ProcessBlockOf(CurrentThreadBlock(), dwPeb) || !ReadStruct(dwPeb + PEB_LOADER_LOCK, dwLock) ||
        !ReadStruct(dwLock, probe))
        return 0;
    g_dwLoaderLock = dwLock;
    return dwLock;
}

} // namespace

void FindLoaderLock()
{
    LoaderLockAddress();
}

CRITICAL_SECTION* TryTakeLoaderLock()
{
    const uint32_t dwLock = LoaderLockAddress();
    CRITICAL_SECTION* pLock = static_cast<CRITICAL_SECTION*>(AddressPointer(dwLock));
    // Succeeds again for a thread that already owns the lock, so each success needs its own leave.
    if (dwLock == 0 || !TryEnterCriticalSection(pLock))
        return nullptr;
    return pLock;
}

bool LoaderLockIsFree()
{
    CRITICAL_SECTION* pLock = TryTakeLoaderLock();
    if (pLock == nullptr)
        return false;
    LeaveCriticalSection(pLock);
    return true;
}

bool LoaderLockIsMine()
{
    const uint32_t dwLock = LoaderLockAddress();
    CRITICAL_SECTION lock;
    // OwningThread holds a thread id despite its handle type.
    return dwLock != 0 && ReadStruct(dwLock, lock) &&
           reinterpret_cast<uintptr_t>(lock.OwningThread) == GetCurrentThreadId();
}
