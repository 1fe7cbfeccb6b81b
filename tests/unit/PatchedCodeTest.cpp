// Host code against its file: the difference of two runs, the jump or call in patched bytes, the
// module that a patch leads into, and the part's text.
#include <gtest/gtest.h>

#include <vector>

#include "core/PatchedCode.h"
#include "TestSnapshots.h"

namespace {

// A check of a frame in the host whose bytes differ from the file at offsets 4 to 8.
PatchCheck DifferingCheck(uint32_t dwStart, JumpFound jump)
{
    PatchCheck check = {};
    check.dwAddress = dwStart + 16;
    check.state = PatchState::DIFFERS;
    check.dwStart = dwStart;
    check.nBytes = 32;
    check.nFirst = 4;
    check.nLast = 8;
    for (size_t i = 0; i < 32; ++i) {
        check.abMemory[i] = static_cast<uint8_t>(i);
        check.abFile[i] = static_cast<uint8_t>(i >= 4 && i <= 8 ? 0x90 : i);
    }
    check.jump = jump;
    return check;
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
    pSnap->host.site.watch.dwChained = 0x11000040;
    const uint8_t abChained[SITE_BYTE_COUNT] = { 0x8B, 0xCE, 0xE8, 0x49, 0x71, 0x39, 0x62 };
    PutSite(*pSnap, abChained);
    const uint32_t dwSiteWindow = SCRIPT_COMMAND_SITE - 4;
    const JumpFound toEntry = { JumpKind::CALL_REL, SCRIPT_COMMAND_SITE + 2, 0, true, 0x62801100 };
    EXPECT_EQ(HookingModule(*pSnap, DifferingCheck(dwSiteWindow, toEntry)), &pSnap->aModules[2]);
    EXPECT_FALSE(IsOwnSitePatch(*pSnap, SCRIPT_COMMAND_SITE, SCRIPT_COMMAND_SITE + 6));

    PatchedCode& patched = pSnap->patched;
    patched.exeFile = ExeFile::COMPARED;
    patched.nChecks = 1;
    patched.aChecks[0] = DifferingCheck(dwSiteWindow, toEntry);
    patched.aChecks[0].dwAddress = SCRIPT_COMMAND_SITE + 7;
    EXPECT_EQ(ComposePart(ComposePatchedCode, *pSnap),
              "\r\n"
              "Patched host code (against the executable's file)\r\n"
              "  0x00469FB7  frame: patched, CRunningScript::Process+0xB7\r\n"
              "    0x00469FB0 to 0x00469FB4 differ from the file\r\n"
              "    the script site: plugins\\bar.dll's hook, which scmcrash chains with (see Host build)\r\n");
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

TEST(ComposePatchedCode, EachCheckAndEachDifference)
{
    std::unique_ptr<CrashSnapshot> pSnap = PartSnapshot();
    PatchedCode& patched = pSnap->patched;
    patched.exeFile = ExeFile::COMPARED;
    patched.nChecks = 6;
    patched.aChecks[0] = DifferingCheck(0x00500000, { JumpKind::CALL_REL, 0x00500004, 0, true, 0x10000040 });
    patched.aChecks[0].bFault = true;
    patched.aChecks[1] = DifferingCheck(SCRIPT_COMMAND_SITE - 4, { JumpKind::NONE, 0, 0, false, 0 });
    patched.aChecks[2] = DifferingCheck(0x00600000, { JumpKind::JUMP_POINTER, 0x00600004, 0x00A00000, false, 0 });
    patched.aChecks[3] = DifferingCheck(0x00700000, {});
    patched.aChecks[4] = { 0x00401234, false, PatchState::SAME, 0x00401224, 32, 0, 0, {}, {}, {} };
    patched.aChecks[5] = { 0x00402000, false, PatchState::NO_FILE_BYTES, 0, 0, 0, 0, {}, {}, {} };
    const std::string strExpected =
        "\r\n"
        "Patched host code (against the executable's file)\r\n"
        "  0x00500010  fault address: patched, CAEVehicleAudioEntity::ProcessDummyBicycle+0x250\r\n"
        "    0x00500004 to 0x00500008 differ from the file\r\n"
        "    call at 0x00500004 to 0x10000040, scripts\\foo.asi+0x40: a mod hooked this code\r\n"
        "  0x00469FBC  frame: patched, CRunningScript::Process+0xBC\r\n"
        "    0x00469FB0 to 0x00469FB4 differ from the file\r\n"
        "    scmcrash's own patch of the script site\r\n"
        "  0x00600010  frame: patched, CAttractorScanner::Clear+0x80\r\n"
        "    0x00600004 to 0x00600008 differ from the file\r\n"
        "    jump through a pointer at 0x00600004, pointer 0x00A00000 unreadable\r\n"
        "  0x00700010  frame: patched, CPointLights::ProcessVerticalLineUsingCache+0x20\r\n"
        "    0x00700004 to 0x00700008 differ from the file\r\n"
        "    no jump or call\r\n"
        "  0x00401234  frame: as in the file\r\n"
        "  0x00402000  frame: not in the file\r\n";
    EXPECT_EQ(ComposePart(ComposePatchedCode, *pSnap), strExpected);

    // A jump into the host itself, or into the system, is a patch but not a mod's hook.
    patched.nChecks = 1;
    patched.aChecks[0].jump = { JumpKind::PUSH_RET, 0x00500004, 0, true, 0x7B600010 };
    EXPECT_EQ(PartLines(ComposePart(ComposePatchedCode, *pSnap)).back(),
              "    push and ret at 0x00500004 to 0x7B600010, C:\\windows\\system32\\kernel32.dll+0x10");
}

struct FileCase {
    ExeFile     exeFile;
    const char* szLine;
};

const FileCase g_fileCases[] = {
    { ExeFile::NOT_NEEDED, "  Not compared:   no address in the executable" },
    { ExeFile::UNREADABLE, "  Not compared:   its file could not be read" },
    { ExeFile::RELOCATED, "  Not compared:   relocated from 0x00400000 to 0x00A00000" },
};

TEST(ComposePatchedCode, SaysWhyNothingWasCompared)
{
    for (const FileCase& c : g_fileCases) {
        std::unique_ptr<CrashSnapshot> pSnap = PartSnapshot();
        pSnap->dwImageBase = 0x00A00000;
        pSnap->patched.exeFile = c.exeFile;
        pSnap->patched.dwFileBase = 0x00400000;
        pSnap->patched.nChecks = 1;   // not listed when nothing was compared
        const std::vector<std::string> vstrLines = PartLines(ComposePart(ComposePatchedCode, *pSnap));
        ASSERT_EQ(vstrLines.size(), 3u) << c.szLine;
        EXPECT_EQ(vstrLines[2], c.szLine);
    }
}

} // namespace
