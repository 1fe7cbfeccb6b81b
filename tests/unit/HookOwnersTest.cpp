// Who hooked the game's code at the crash: the site judged against the module list, the module that
// a patch leads into, scmcrash's own patch of the site, and whether the hook still saw the commands.
#include <gtest/gtest.h>

#include <memory>

#include "core/HookOwners.h"
#include "TestSnapshots.h"

namespace {

// At the crash, the owner of a form's target comes from the module list (PartSnapshot's).
TEST(JudgeCrashSite, TargetsInsideAndOutsideEveryModule)
{
    static const struct {
        uint32_t    dwTarget;
        SiteState   state;
        const char* szWhere;
    } s_targets[] = {
        { 0x10000000, SiteState::FOREIGN, "scripts\\foo.asi, its first byte" },
        { 0x1001FFFF, SiteState::FOREIGN, "scripts\\foo.asi, its last byte" },
        { 0x10020000, SiteState::UNKNOWN, "just past scripts\\foo.asi" },
        { 0x11000040, SiteState::FOREIGN, "plugins\\bar.dll" },
        { 0x20000040, SiteState::FOREIGN, "an overlay outside the game folder" },
        { 0x00401000, SiteState::UNKNOWN, "the game" },
        { 0x05000000, SiteState::UNKNOWN, "no module" },
        { 0x62800040, SiteState::UNKNOWN, "scmcrash.asi, not an entry" },
        { 0x62801100, SiteState::CHAINED, "scmcrash's chained entry" },
    };
    std::unique_ptr<CrashSnapshot> pSnap = PartSnapshot();
    for (const auto& t : s_targets) {
        // push imm32; ret; nop
        const uint8_t abBytes[SITE_BYTE_COUNT] = { 0x68, static_cast<uint8_t>(t.dwTarget), static_cast<uint8_t>(t.dwTarget >> 8),
                                                   static_cast<uint8_t>(t.dwTarget >> 16),
                                                   static_cast<uint8_t>(t.dwTarget >> 24), 0xC3, 0x90 };
        PutSite(*pSnap, abBytes);
        EXPECT_EQ(pSnap->host.site.state, t.state) << t.szWhere;
    }
    pSnap->host.site.bRead = false;
    JudgeCrashSite(*pSnap);
    EXPECT_EQ(pSnap->host.site.state, SiteState::NOT_READ);
}

TEST(HookingModule, OnlyAModsModuleAndNeverScmcrashsOwnSitePatch)
{
    std::unique_ptr<CrashSnapshot> pSnap = PartSnapshot();
    const CrashSnapshot& snap = *pSnap;
    const uint32_t dwStart = 0x00500000;
    const auto Target = [](uint32_t dwTarget) { return JumpFound{ JumpKind::JUMP_REL, 0x00500004, 0, true, dwTarget }; };
    EXPECT_EQ(HookingModule(snap, DifferingCheck(dwStart, Target(0x10000040))), &snap.aModules[1]);
    EXPECT_EQ(HookingModule(snap, DifferingCheck(dwStart, Target(0x20000040))), &snap.aModules[3]);
    EXPECT_EQ(HookingModule(snap, DifferingCheck(dwStart, Target(0x7B600040))), nullptr);   // system
    EXPECT_EQ(HookingModule(snap, DifferingCheck(dwStart, Target(0x00401000))), nullptr);   // the host itself
    EXPECT_EQ(HookingModule(snap, DifferingCheck(dwStart, Target(0x05000000))), nullptr);   // no module
    EXPECT_EQ(HookingModule(snap, DifferingCheck(dwStart, JumpFound{})), nullptr);
    EXPECT_EQ(HookingModule(snap, DifferingCheck(dwStart, JumpFound{ JumpKind::CALL_POINTER, 0x00500004, 0x00A00000,
                                                                      false, 0 })), nullptr);
    PatchCheck same = DifferingCheck(dwStart, Target(0x10000040));
    same.state = PatchState::SAME;
    EXPECT_EQ(HookingModule(snap, same), nullptr);
    // The site's seven bytes, as scmcrash patched them: its own, even though they lead into a plugin.
    const uint32_t dwSiteWindow = SCRIPT_COMMAND_SITE - 4;
    EXPECT_EQ(HookingModule(snap, DifferingCheck(dwSiteWindow, Target(0x62800100))), nullptr);
}

// Another module's call at the site, aimed at scmcrash's chained entry: the module is the one that
// hooked the code, though its call now leads into scmcrash.
TEST(HookingModule, TheChainedModuleAtTheSite)
{
    std::unique_ptr<CrashSnapshot> pSnap = PartSnapshot();
    PutChainedSite(*pSnap);
    const JumpFound toEntry = { JumpKind::CALL_REL, SCRIPT_COMMAND_SITE + 2, 0, true, 0x62801100 };
    EXPECT_EQ(HookingModule(*pSnap, DifferingCheck(SCRIPT_COMMAND_SITE - 4, toEntry)), &pSnap->aModules[2]);
    EXPECT_FALSE(IsOwnSitePatch(*pSnap, SCRIPT_COMMAND_SITE, SCRIPT_COMMAND_SITE + 6));
}

TEST(IsOwnSitePatch, TheSevenBytesOnceScmcrashPatchedThem)
{
    std::unique_ptr<CrashSnapshot> pSnap = PartSnapshot();
    EXPECT_TRUE(IsOwnSitePatch(*pSnap, SCRIPT_COMMAND_SITE, SCRIPT_COMMAND_SITE + 6));
    EXPECT_TRUE(IsOwnSitePatch(*pSnap, SCRIPT_COMMAND_SITE + 2, SCRIPT_COMMAND_SITE + 4));
    EXPECT_FALSE(IsOwnSitePatch(*pSnap, SCRIPT_COMMAND_SITE - 1, SCRIPT_COMMAND_SITE + 6));
    EXPECT_FALSE(IsOwnSitePatch(*pSnap, SCRIPT_COMMAND_SITE, SCRIPT_COMMAND_SITE + 7));
    pSnap->host.site.state = SiteState::NOT_READ;
    EXPECT_FALSE(IsOwnSitePatch(*pSnap, SCRIPT_COMMAND_SITE, SCRIPT_COMMAND_SITE + 6));
    pSnap->host.site.state = SiteState::FOREIGN;
    EXPECT_FALSE(IsOwnSitePatch(*pSnap, SCRIPT_COMMAND_SITE, SCRIPT_COMMAND_SITE + 6));
}

// The keeper saw the site's state come at 2 s with 10 commands recorded, and checked last at 3 s
// with 12 recorded and the game's counter at 0x0040.
SiteRecord WatchedSite(SiteState state)
{
    SiteRecord site = {};
    site.state = state;
    site.watch.keptState = state;
    site.watch.bHaveSince = true;
    site.watch.dwSinceMs = 2000;
    site.watch.dwSinceCount = 10;
    site.watch.dwCheckedMs = 3000;
    site.watch.dwCheckedCount = 12;
    site.watch.bHaveCheckedCounter = true;
    site.watch.wCheckedCounter = 0x0040;
    site.bHaveCounter = true;
    return site;
}

TEST(HookRanSince, OnlyWhenTheCountMovedSinceTheStateCame)
{
    static const struct {
        const char* szWhat;
        SiteState   crashState;
        uint32_t    dwCount;
        bool        bRan;
    } s_cases[] = {
        { "commands recorded since", SiteState::FOREIGN, 11, true },
        { "none recorded since", SiteState::FOREIGN, 10, false },
        { "the state changed after the keeper's last check", SiteState::UNKNOWN, 30, false },
    };
    for (const auto& c : s_cases) {
        SiteRecord site = WatchedSite(SiteState::FOREIGN);
        site.state = c.crashState;
        site.dwHistoryCount = c.dwCount;
        EXPECT_EQ(HookRanSince(site), c.bRan) << c.szWhat;
    }
    SiteRecord site = WatchedSite(SiteState::FOREIGN);
    site.watch.bHaveSince = false;
    site.dwHistoryCount = 11;
    EXPECT_FALSE(HookRanSince(site)) << "a state of load time";
}

TEST(CommandsMissedHook, TheCounterMovedAndTheCountDidNot)
{
    static const struct {
        const char* szWhat;
        uint32_t    dwCount;
        uint16_t    wCounter;
        bool        bHaveCounter;
        bool        bMissed;
    } s_cases[] = {
        { "the counter moved, the count did not", 12, 0x0041, true, true },
        { "both moved", 13, 0x0041, true, false },
        { "neither moved", 12, 0x0040, true, false },
        { "the counter unreadable at the crash", 12, 0x0041, false, false },
    };
    for (const auto& c : s_cases) {
        SiteRecord site = WatchedSite(SiteState::OWN);
        site.dwHistoryCount = c.dwCount;
        site.wCounter = c.wCounter;
        site.bHaveCounter = c.bHaveCounter;
        EXPECT_EQ(CommandsMissedHook(site), c.bMissed) << c.szWhat;
    }
    SiteRecord site = WatchedSite(SiteState::OWN);
    site.watch.dwCheckedMs = 0;
    site.wCounter = 0x0041;
    site.dwHistoryCount = 12;
    EXPECT_FALSE(CommandsMissedHook(site)) << "no check before the crash";
}

} // namespace
