// Who hooked the game's code at the crash: the site judged against the module list, the module that
// a patch leads into, and scmcrash's own patch of the site.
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

} // namespace
