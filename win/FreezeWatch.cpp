#include "win/FreezeWatch.h"

#include <cerrno>

#include "core/FreezeText.h"
#include "win/CrashBox.h"
#include "win/CrashPath.h"
#include "win/TakeFreeze.h"

namespace {

HookRecords g_hook;
FreezeJudge g_judge;
char g_szBoxText[FREEZE_BOX_SIZE];

// One look, judged; called by the watch's own loop and by the box's timer.
FreezeVerdict Look(FreezeSample& sample)
{
    sample = TakeFreezeSample(g_hook);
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
    switch (AskAboutFreeze(g_szBoxText, FREEZE_BOX_TITLE, FREEZE_STEP_MS, MovedAgain)) {
    case FreezeAnswer::END_GAME:
        // The facts again, with the main thread held for the report and the dump.
        if (!CrashClaimed() && TakeFreezeFacts(g_judge, g_hook, true))
            TakeFreeze(FreezeException(), FreezeThreadId(), FreezeThreadBlock());
        break;
    case FreezeAnswer::KEEP_WAITING:
        DeclineFreeze(g_judge);
        break;
    case FreezeAnswer::MOVED_AGAIN:
        break;
    }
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

void StartFreezeWatch(const HookRecords& hook)
{
    g_hook = hook;
    const HANDLE hWatch = CreateThread(nullptr, FREEZE_WATCH_STACK_BYTES, RunFreezeWatch, nullptr,
                                       STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (hWatch != nullptr)
        CloseHandle(hWatch);
}
