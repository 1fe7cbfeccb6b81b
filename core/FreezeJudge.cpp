/*
 * Builds one run of still samples out of the watch's stream and gives a verdict on it.
 * NeedsWindowAnswer compares with judge.last, so it has to be called before JudgeSample stores the
 * new sample there. A sample that stands starts or extends the run, and one that does not ends it
 * and forgets the player's No.
 */
#include "core/FreezeJudge.h"

#include "host/HostContract.h"

namespace {

// Out of the game, out of the foreground or under a debugger the game may stand without a fault:
// the menu counts frames, the background loop only sleeps, a debugger stops the game at will.
bool CanFreeze(const FreezeSample& sample)
{
    return sample.bHaveGame && sample.nState == GAME_STATE_IN_GAME && sample.bForeground && !sample.bDebugger;
}

} // namespace

bool NeedsWindowAnswer(const FreezeJudge& judge, const FreezeSample& sample)
{
    return judge.bHaveLast && CanFreeze(sample) && sample.dwFrame == judge.last.dwFrame;
}

FreezeVerdict JudgeSample(FreezeJudge& judge, const FreezeSample& sample)
{
    // The unsigned difference stays right when dwTick wraps past 2^32.
    const bool bInTime = judge.bHaveLast && sample.dwTick - judge.last.dwTick <= SAMPLE_GAP_MS;
    const bool bStands = bInTime && CanFreeze(sample) && CanFreeze(judge.last) && !sample.bWindowAnswers &&
                         sample.dwFrame == judge.last.dwFrame;
    const bool bCommands = bInTime && sample.dwCommands != judge.last.dwCommands;
    judge.bHaveLast = true;
    judge.last = sample;
    if (!bStands) {
        judge.bStill = false;
        judge.bDeclined = false;
        return FreezeVerdict::RUNNING;
    }
    if (!judge.bStill) {
        judge.bStill = true;
        // Time counts from the first still sample: a run begun at tick 10000 reaches FREEZE_MS at
        // 15000.
        judge.dwStillSince = sample.dwTick;
        judge.dwStillFrame = sample.dwFrame;
        judge.bCommandsAll = true;
    }
    // A single still sample without new commands makes the whole run HUNG_ELSEWHERE.
    judge.bCommandsAll = judge.bCommandsAll && bCommands;
    if (StillForMs(judge) < FREEZE_MS)
        return FreezeVerdict::STILL;
    if (judge.bDeclined && sample.dwTick - judge.dwDeclinedAt < ASK_AGAIN_MS)
        return FreezeVerdict::STILL;
    return FreezeVerdict::FROZEN;
}

FreezeKind KindOfFreeze(const FreezeJudge& judge)
{
    return judge.bCommandsAll ? FreezeKind::SCRIPT_LOOP : FreezeKind::HUNG_ELSEWHERE;
}

uint32_t StillForMs(const FreezeJudge& judge)
{
    return judge.bStill ? judge.last.dwTick - judge.dwStillSince : 0;
}

void DeclineFreeze(FreezeJudge& judge)
{
    judge.bDeclined = true;
    judge.dwDeclinedAt = judge.last.dwTick;
}

bool FramesAdvanced(const FreezeJudge& judge, const FreezeSample& sample)
{
    // Compared with the run's frame; a sample that could not be read does not count as movement.
    return sample.bHaveGame && sample.dwFrame != judge.dwStillFrame;
}
