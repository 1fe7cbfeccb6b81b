// The loader's lock, taken only when it is free: loading a DLL (the dump writer) while another thread
// holds it would wait for that thread for good, and the process would hang instead of ending.
#pragma once

#include <windows.h>

// Finds the lock once, at load, so that at a crash only the lock itself is read.
void FindLoaderLock();

// The lock, now held by this thread; nullptr when it cannot be read or another thread holds it.
CRITICAL_SECTION* TryTakeLoaderLock();

// Whether the lock is free or this thread's at this moment: taken and left at once.
bool LoaderLockIsFree();

// Whether this thread holds the lock (it runs inside a DLL's entry): no thread can start meanwhile.
bool LoaderLockIsMine();
