#include "win/ReportThread.h"

#include <windows.h>

#include <cerrno>
#include <cstdint>

#include "win/CrashState.h"
#include "win/CrashThread.h"
#include "win/LoaderLock.h"

namespace {

constexpr DWORD REPORT_STACK_BYTES = 256 * 1024;
constexpr DWORD IDLE_INTERVAL_MS = 500;      // the filter is checked at least once a second
constexpr DWORD START_WAIT_MS = 1000;           // for a thread that has not started yet
constexpr uintptr_t ANSWER_STACK_BYTES = 64 * 1024;   // a window procedure's share of the stack

void (*g_pReport)();
void (*g_pIdle)();
HANDLE g_hHandedOver;       // manual-reset: a crash was handed over
HANDLE g_hRunning;          // manual-reset: the thread has started

DWORD WINAPI ReportCrash(LPVOID)
{
    // The C runtime makes a thread's own data on its first use, from the process heap, and
    // formatting a number uses it: here, at start, not at the crash, when the heap may be locked.
    errno = 0;
    SetEvent(g_hRunning);
    while (WaitForSingleObject(g_hHandedOver, IDLE_INTERVAL_MS) == WAIT_TIMEOUT)
        g_pIdle();
    SetReportingThread(GetCurrentThreadId());
    g_pReport();
    return 0;
}

// Stack below this frame that the thread can use, counted up to ANSWER_STACK_BYTES: runs of pages
// of the same reservation that are writable, or reserved and free to grow into.
uintptr_t StackRoom()
{
    constexpr DWORD WRITABLE = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    constexpr int MAX_RUNS = 16;
    const uintptr_t nHere = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    MEMORY_BASIC_INFORMATION mbi;
    if (VirtualQuery(reinterpret_cast<void*>(nHere), &mbi, sizeof mbi) == 0)
        return 0;
    const void* pReservation = mbi.AllocationBase;
    uintptr_t nLow = reinterpret_cast<uintptr_t>(mbi.BaseAddress);
    for (int i = 0; i < MAX_RUNS && nHere - nLow < ANSWER_STACK_BYTES; ++i) {
        if (VirtualQuery(reinterpret_cast<void*>(nLow - 1), &mbi, sizeof mbi) == 0 || mbi.AllocationBase != pReservation ||
            (mbi.State != MEM_RESERVE && (mbi.Protect & WRITABLE) == 0))
            break;
        nLow = reinterpret_cast<uintptr_t>(mbi.BaseAddress);
    }
    return nHere - nLow;
}

} // namespace

bool StartReportThread(void (*pReport)(), void (*pIdle)())
{
    g_pReport = pReport;
    g_pIdle = pIdle;
    g_hHandedOver = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    g_hRunning = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (g_hHandedOver == nullptr || g_hRunning == nullptr)
        return false;
    return StartCrashThread(ReportCrash, REPORT_STACK_BYTES);
}

bool HandOverReport()
{
    // A thread made at load starts once the loader lock is free: right after the loading, usually.
    const DWORD dwWait = LoaderLockIsMine() ? 0 : START_WAIT_MS;
    if (g_hRunning == nullptr || WaitForSingleObject(g_hRunning, dwWait) != WAIT_OBJECT_0)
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
