/*
 * Keeps the progress of one crash in process-wide variables that threads read without a lock.
 * PrepareCrashState must have made the events before a phase is entered; ClaimCrash lets one
 * caller through with an interlocked flag, and EnterPhase then wakes the threads that sit in
 * WaitForPhase.
 */
#include "win/CrashState.h"

namespace {

constexpr size_t PHASE_COUNT = static_cast<size_t>(CrashPhase::BOX_CLOSED) + 1;

volatile LONG g_bClaimed;
volatile LONG g_phase;
volatile DWORD g_dwPhaseTick;
DWORD g_dwFirstCode;
volatile DWORD g_dwReportingThread;
HANDLE g_ahReached[PHASE_COUNT];   // manual-reset: set once the phase is reached, for good

} // namespace

bool PrepareCrashState()
{
    for (HANDLE& hReached : g_ahReached) {
        hReached = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (hReached == nullptr)
            return false;
    }
    return true;
}

bool ClaimCrash(DWORD dwCode)
{
    if (InterlockedCompareExchange(&g_bClaimed, 1, 0) != 0)
        return false;
    g_dwFirstCode = dwCode;
    EnterPhase(CrashPhase::CLAIMED);
    return true;
}

DWORD FirstCrashCode()
{
    return g_dwFirstCode;
}

void SetReportingThread(DWORD dwThreadId)
{
    g_dwReportingThread = dwThreadId;
}

DWORD ReportingThread()
{
    return g_dwReportingThread;
}

void EnterPhase(CrashPhase phase)
{
    g_dwPhaseTick = GetTickCount();
    InterlockedExchange(&g_phase, static_cast<LONG>(phase));
    // Sets the events of the earlier phases too, so a wait for a skipped phase still ends:
    // entering BOX_CLOSED (3) sets events 0 to 3.
    for (size_t i = 0; i <= static_cast<size_t>(phase); ++i)
        SetEvent(g_ahReached[i]);
}

CrashPhase CurrentPhase()
{
    return static_cast<CrashPhase>(g_phase);
}

DWORD MsInPhase()
{
    // Unsigned subtraction stays right when the tick count wraps: 0x10 - 0xFFFFFFF0 is 0x20, 32
    // ms.
    return GetTickCount() - g_dwPhaseTick;
}

bool WaitForPhase(CrashPhase phase, DWORD dwMs)
{
    return WaitForSingleObject(g_ahReached[static_cast<size_t>(phase)], dwMs) == WAIT_OBJECT_0;
}
