// The freeze judged on the watch's samples: a run of still samples, in game, in the foreground, with
// no debugger, FREEZE_MS long; what breaks the run, and when the player is asked again.
#include <gtest/gtest.h>

#include <vector>

#include "core/FreezeJudge.h"

namespace {

constexpr uint32_t STEP_MS = 250;   // the watch's own step

// A game that runs: in game, in the foreground, its window answering; the frame counter is set per
// sample by the case.
FreezeSample Game(uint32_t dwTick, uint32_t dwFrame, uint32_t dwCommands)
{
    return { dwTick, true, dwFrame, 9, true, true, dwCommands, false };
}

// A game that stands: the frame counter at 100, its window silent, commands counted on or not.
FreezeSample Stands(uint32_t dwTick, bool bCommands)
{
    FreezeSample sample = Game(dwTick, 100, bCommands ? dwTick : 0);
    sample.bWindowAnswers = false;
    return sample;
}

// Feeds the samples; the verdict of each.
std::vector<FreezeVerdict> Feed(FreezeJudge& judge, const std::vector<FreezeSample>& samples)
{
    std::vector<FreezeVerdict> verdicts;
    for (const FreezeSample& sample : samples)
        verdicts.push_back(JudgeSample(judge, sample));
    return verdicts;
}

// The game stands from dwFrom on, sampled every STEP_MS until dwUntil.
std::vector<FreezeSample> StandsFor(uint32_t dwFrom, uint32_t dwUntil, bool bCommands)
{
    std::vector<FreezeSample> samples;
    for (uint32_t dwTick = dwFrom; dwTick <= dwUntil; dwTick += STEP_MS)
        samples.push_back(Stands(dwTick, bCommands));
    return samples;
}

// The first sample that said FROZEN, as the tick it was taken at; 0 for none.
uint32_t FirstFrozen(const std::vector<FreezeSample>& samples, const std::vector<FreezeVerdict>& verdicts)
{
    for (size_t i = 0; i < verdicts.size(); ++i)
        if (verdicts[i] == FreezeVerdict::FROZEN)
            return samples[i].dwTick;
    return 0;
}

TEST(FreezeJudge, AGameThatStandsFiveSecondsOfSamplesIsFrozen)
{
    FreezeJudge judge = {};
    const std::vector<FreezeSample> samples = StandsFor(1000, 8000, true);
    const std::vector<FreezeVerdict> verdicts = Feed(judge, samples);
    // The first sample has none before it; the run starts at the second, 1250.
    EXPECT_EQ(verdicts[0], FreezeVerdict::RUNNING);
    EXPECT_EQ(verdicts[1], FreezeVerdict::STILL);
    EXPECT_EQ(FirstFrozen(samples, verdicts), 1250u + FREEZE_MS);
    EXPECT_EQ(StillForMs(judge), 8000u - 1250u);
}

TEST(FreezeJudge, CommandsInEverySampleMakeAScriptLoopElseTheGameHangsElsewhere)
{
    for (bool bCommands : { true, false }) {
        FreezeJudge judge = {};
        Feed(judge, StandsFor(0, 6000, bCommands));
        EXPECT_EQ(KindOfFreeze(judge), bCommands ? FreezeKind::SCRIPT_LOOP : FreezeKind::HUNG_ELSEWHERE);
    }
    // Commands that stop while the game stands: it hangs elsewhere now.
    FreezeJudge judge = {};
    Feed(judge, StandsFor(0, 3000, true));
    Feed(judge, StandsFor(3250, 6000, false));
    EXPECT_EQ(KindOfFreeze(judge), FreezeKind::HUNG_ELSEWHERE);
}

// A game that cannot freeze, or does not stand: never FROZEN, over 30 s of samples.
struct NeverCase {
    const char* szWhat;
    void (*pChange)(FreezeSample& sample, uint32_t nIndex);
};

const NeverCase g_neverCases[] = {
    { "the menu: frames advance", [](FreezeSample& s, uint32_t n) { s.dwFrame = n; s.nState = 7; } },
    { "the background: the loop sleeps", [](FreezeSample& s, uint32_t) { s.bForeground = false; } },
    { "loading: the state is not 9", [](FreezeSample& s, uint32_t) { s.nState = 8; } },
    { "a debugger is attached", [](FreezeSample& s, uint32_t) { s.bDebugger = true; } },
    { "the window takes its messages", [](FreezeSample& s, uint32_t) { s.bWindowAnswers = true; } },
    { "the game's words cannot be read", [](FreezeSample& s, uint32_t) { s.bHaveGame = false; } },
    { "frames advance in game", [](FreezeSample& s, uint32_t n) { s.dwFrame = n; } },
};

TEST(FreezeJudge, NeverWhereTheGameCannotFreezeOrMoves)
{
    for (const NeverCase& never : g_neverCases) {
        FreezeJudge judge = {};
        std::vector<FreezeSample> samples = StandsFor(0, 30000, true);
        for (uint32_t n = 0; n < samples.size(); ++n)
            never.pChange(samples[n], n);
        EXPECT_EQ(FirstFrozen(samples, Feed(judge, samples)), 0u) << never.szWhat;
    }
}

TEST(FreezeJudge, AShortFreezeIsNone)
{
    FreezeJudge judge = {};
    std::vector<FreezeSample> samples = StandsFor(0, 3000, true);
    samples.push_back(Game(3250, 101, 3250));
    const std::vector<FreezeSample> after = StandsFor(3500, 7000, true);
    samples.insert(samples.end(), after.begin(), after.end());
    for (FreezeSample& sample : samples)
        sample.dwFrame += sample.dwTick >= 3250 ? 1 : 0;
    // 3 s still, one frame, then still again from 3500: FROZEN only from 8500 on, past the samples.
    EXPECT_EQ(FirstFrozen(samples, Feed(judge, samples)), 0u);
}

TEST(FreezeJudge, AGapInTheWatchsOwnTicksStartsTheCountAgain)
{
    FreezeJudge judge = {};
    std::vector<FreezeSample> samples = StandsFor(0, 4000, true);
    const std::vector<FreezeSample> after = StandsFor(4000 + SAMPLE_GAP_MS + 1, 12000, true);
    samples.insert(samples.end(), after.begin(), after.end());
    const std::vector<FreezeVerdict> verdicts = Feed(judge, samples);
    // The sample after the gap has none in time before it; the run starts at the one after.
    EXPECT_EQ(FirstFrozen(samples, verdicts), after[1].dwTick + FREEZE_MS);
}

TEST(FreezeJudge, AfterNoAskedAgainOnlyAfterASecondFreezeOrAMinuteMore)
{
    FreezeJudge judge = {};
    std::vector<FreezeSample> samples = StandsFor(0, 6000, true);
    EXPECT_EQ(Feed(judge, samples).back(), FreezeVerdict::FROZEN);
    DeclineFreeze(judge);
    samples = StandsFor(6250, 6000 + ASK_AGAIN_MS + 250, true);
    const std::vector<FreezeVerdict> verdicts = Feed(judge, samples);
    EXPECT_EQ(FirstFrozen(samples, verdicts), 6000u + ASK_AGAIN_MS);

    // Declined, then the game moves and stands again: asked after FREEZE_MS of the new run.
    DeclineFreeze(judge);
    FreezeSample moved = Game(samples.back().dwTick + STEP_MS, 200, 0);
    EXPECT_EQ(JudgeSample(judge, moved), FreezeVerdict::RUNNING);
    std::vector<FreezeSample> again = StandsFor(moved.dwTick + STEP_MS, moved.dwTick + 7000, true);
    for (FreezeSample& sample : again)
        sample.dwFrame = 200;
    EXPECT_EQ(FirstFrozen(again, Feed(judge, again)), moved.dwTick + STEP_MS + FREEZE_MS);
}

TEST(FreezeJudge, FramesAdvancedComparesWithTheFrameThatStood)
{
    FreezeJudge judge = {};
    Feed(judge, StandsFor(0, 6000, true));
    EXPECT_FALSE(FramesAdvanced(judge, Stands(6250, true)));
    EXPECT_TRUE(FramesAdvanced(judge, Game(6250, 101, 0)));
    FreezeSample unread = Game(6250, 101, 0);
    unread.bHaveGame = false;
    EXPECT_FALSE(FramesAdvanced(judge, unread));
}

} // namespace

namespace {

struct AskCase {
    const char* szWhat;
    void (*pChange)(FreezeSample& sample);
    bool bAsk;
};

const AskCase g_askCases[] = {
    { "in game, in the foreground, the frame as before", [](FreezeSample&) {}, true },
    { "frames advance", [](FreezeSample& s) { s.dwFrame = 101; }, false },
    { "the menu", [](FreezeSample& s) { s.nState = 7; }, false },
    { "loading", [](FreezeSample& s) { s.nState = 8; }, false },
    { "the background", [](FreezeSample& s) { s.bForeground = false; }, false },
    { "a debugger", [](FreezeSample& s) { s.bDebugger = true; }, false },
    { "the game's words unread", [](FreezeSample& s) { s.bHaveGame = false; }, false },
    { "commands run", [](FreezeSample& s) { s.dwCommands = 5000; }, true },
};

TEST(FreezeJudge, TheWindowIsAskedOnlyWhenTheGameCouldStand)
{
    FreezeJudge judge = {};
    EXPECT_FALSE(NeedsWindowAnswer(judge, Stands(0, true))) << "no sample before";
    JudgeSample(judge, Game(0, 100, 0));
    for (const AskCase& c : g_askCases) {
        FreezeSample sample = Stands(250, false);
        c.pChange(sample);
        EXPECT_EQ(NeedsWindowAnswer(judge, sample), c.bAsk) << c.szWhat;
    }
}

} // namespace
