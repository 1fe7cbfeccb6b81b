#include "win/ReportThread.h"

#include <windows.h>

#include <cstdint>

#include "win/CrashState.h"
#include "win/LoaderLock.h"

namespace {

constexpr DWORD REPORT_STACK_BYTES = 256 * 1024;
constexpr DWORD IDLE_INTERVAL_MS = 1000;
constexpr DWORD START_WAIT_MS = 1000;           // for a thread that has not started yet
constexpr DWORD START_POLL_MS = 10;
constexpr uintptr_t ANSWER_STACK_BYTES = 64 * 1024;   // a window procedure's share of the stack

void (*g_pReport)();
void (*g_pIdle)();
HANDLE g_hHandedOver;       // manual-reset: a crash was handed over
volatile LONG g_bRunning;

DWORD WINAPI ReportCrash(LPVOID)
{
    InterlockedExchange(&g_bRunning, 1);
    while (WaitForSingleObject(g_hHandedOver, IDLE_INTERVAL_MS) == WAIT_TIMEOUT)
        g_pIdle();
    SetReportingThread(GetCurrentThreadId());
    g_pReport();
    return 0;
}

// The stack below the current one that this thread can still use: down to the bottom of its
// reservation when the pages below the committed part may grow, else to the committed part's end.
uintptr_t StackRoom()
{
    const uintptr_t nHere = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    MEMORY_BASIC_INFORMATION here;
    MEMORY_BASIC_INFORMATION below;
    if (VirtualQuery(reinterpret_cast<void*>(nHere), &here, sizeof here) == 0)
        return 0;
    const uintptr_t nCommitted = reinterpret_cast<uintptr_t>(here.BaseAddress);
    const bool bGrows = VirtualQuery(reinterpret_cast<void*>(nCommitted - 1), &below, sizeof below) != 0 &&
                        below.AllocationBase == here.AllocationBase &&
                        (below.State == MEM_RESERVE || (below.Protect & PAGE_GUARD) != 0);
    return nHere - (bGrows ? reinterpret_cast<uintptr_t>(here.AllocationBase) : nCommitted);
}

} // namespace

bool StartReportThread(void (*pReport)(), void (*pIdle)())
{
    g_pReport = pReport;
    g_pIdle = pIdle;
    g_hHandedOver = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (g_hHandedOver == nullptr)
        return false;
    HANDLE hThread = CreateThread(nullptr, REPORT_STACK_BYTES, ReportCrash, nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION,
                                  nullptr);
    if (hThread == nullptr)
        return false;
    CloseHandle(hThread);
    return true;
}

bool HandOverReport()
{
    // A thread made at load starts once the loader lock is free: right after the loading, usually.
    for (DWORD dwWaited = 0; g_bRunning == 0 && dwWaited < START_WAIT_MS && !LoaderLockIsMine();
         dwWaited += START_POLL_MS)
        Sleep(START_POLL_MS);
    if (g_bRunning == 0)
        return false;
    SetEvent(g_hHandedOver);
    return true;
}

void WaitForProcessEnd()
{
    if (StackRoom() < ANSWER_STACK_BYTES)
        for (;;)
            Sleep(INFINITE);
    for (;;) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_SENDMESSAGE);
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}
