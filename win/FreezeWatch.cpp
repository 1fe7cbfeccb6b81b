#include "win/FreezeWatch.h"

#include <cerrno>

#include "core/FreezeText.h"
#include "win/CrashBox.h"
#include "win/CrashPath.h"
#include "win/TakeFreeze.h"

namespace {

HookRecords g_hook;
FreezeJobs g_jobs;
FreezeJudge g_judge;
char g_szBoxText[FREEZE_BOX_SIZE];

// One look, judged; called by the watch's own loop and by the box's timer.
FreezeVerdict Look(FreezeSample& sample)
{
    sample = TakeFreezeSample(g_hook, g_judge);
    return JudgeSample(g_judge, sample);
}

// While the box is up: the game moved again (its frames advance), or a crash took the path.
bool MovedAgain()
{
    FreezeSample sample;
    Look(sample);
    return FramesAdvanced(g_judge, sample) || CrashClaimed();
}

void AskPlayer()
{
    if (!TakeFreezeFacts(g_judge, g_hook, false))
        return;
    ComposeFreezeBox(g_szBoxText, sizeof g_szBoxText, TheFreezeFacts());
    g_jobs.pWriteReport({ FreezeException(), FreezeThreadId(), FreezeThreadBlock(), FREEZE_CODE });
    const FreezeAnswer answer = AskAboutFreeze(g_szBoxText, FREEZE_BOX_TITLE, FREEZE_STEP_MS, MovedAgain);
    // The facts again at Yes, with the main thread held for the report and the dump, which replace
    // the file's.
    if (answer == FreezeAnswer::END_GAME && !CrashClaimed() && TakeFreezeFacts(g_judge, g_hook, true))
        TakeFreeze(FreezeException(), FreezeThreadId(), FreezeThreadBlock());
    if (!CrashClaimed())
        g_jobs.pWithdrawReport();
    if (answer == FreezeAnswer::KEEP_WAITING)
        DeclineFreeze(g_judge);
}

// Until the process ends: once a crash took the path the game stands for good, and the watch only
// sleeps.
DWORD WINAPI RunFreezeWatch(LPVOID)
{
    // The C runtime's thread data, made now from the heap rather than at a freeze.
    errno = 0;
    if (!FreezeWatchApplies())
        return 0;
    for (;;) {
        Sleep(FREEZE_STEP_MS);
        FreezeSample sample;
        if (!CrashClaimed() && Look(sample) == FreezeVerdict::FROZEN)
            AskPlayer();
    }
}

} // namespace

void StartFreezeWatch(const HookRecords& hook, const FreezeJobs& jobs)
{
    g_hook = hook;
    g_jobs = jobs;
    const HANDLE hWatch = CreateThread(nullptr, FREEZE_WATCH_STACK_BYTES, RunFreezeWatch, nullptr,
                                       STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (hWatch != nullptr)
        CloseHandle(hWatch);
}
