/*
 * Starts a thread and closes its handle at once, which leaves the thread running.
 */
#include "win/CrashThread.h"

bool StartCrashThread(LPTHREAD_START_ROUTINE pStart, DWORD dwStackBytes)
{
    HANDLE hThread = CreateThread(nullptr, dwStackBytes, pStart, nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (hThread == nullptr)
        return false;
    CloseHandle(hThread);
    return true;
}
