/*
 * Sleeps until a crash is claimed, then polls the phase every 50 ms and ends the process when one
 * lasts too long.
 */
#include "win/Watchdog.h"

#include "win/CrashState.h"
#include "win/CrashThread.h"

namespace {

constexpr DWORD WATCHDOG_STACK_BYTES = 64 * 1024;
constexpr DWORD WATCH_INTERVAL_MS = 50;

DWORD WINAPI WatchCrash(LPVOID)
{
    WaitForPhase(CrashPhase::CLAIMED, INFINITE);
    for (;;) {
        Sleep(WATCH_INTERVAL_MS);
        const CrashPhase phase = CurrentPhase();
        // BOX_UP has no bound, so the box may stay open.
        if (phase != CrashPhase::BOX_UP && MsInPhase() > END_BOUND_MS)
            TerminateProcess(GetCurrentProcess(), FirstCrashCode());
    }
}

} // namespace

bool StartWatchdog()
{
    return StartCrashThread(WatchCrash, WATCHDOG_STACK_BYTES);
}
