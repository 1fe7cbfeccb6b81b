// The part on host code against its file: each check, each kind of difference, and why nothing was
// compared.
#include <gtest/gtest.h>

#include <vector>

#include "core/PatchedCode.h"
#include "TestSnapshots.h"

namespace {

// Another module's call at the site, aimed at scmcrash's chained entry: named as that module's hook
// of the site, not as a jump into scmcrash.
TEST(ComposePatchedCode, TheChainedModuleAtTheSite)
{
    std::unique_ptr<CrashSnapshot> pSnap = PartSnapshot();
    PutChainedSite(*pSnap);
    PatchedCode& patched = pSnap->patched;
    patched.exeFile = ExeFile::COMPARED;
    patched.nChecks = 1;
    // The call starts two bytes into the site, not on its first byte, and must still be recognised
    // as the site's hook. Its target is not printed as a call line, since the chained module is
    // named instead.
    const JumpFound toEntry = { JumpKind::CALL_REL, SCRIPT_COMMAND_SITE + 2, 0, true, 0x62801100 };
    patched.aChecks[0] = DifferingCheck(SCRIPT_COMMAND_SITE - 4, toEntry);
    // Replaces the address DifferingCheck set, which would be 0x00469FBC. The heading then shows
    // 0x00469FB7, while the differing range stays as it was.
    patched.aChecks[0].dwAddress = SCRIPT_COMMAND_SITE + 7;
    EXPECT_EQ(ComposePart(ComposePatchedCode, *pSnap),
              "\r\n"
              "Patched host code (against the executable's file)\r\n"
              "  0x00469FB7  frame: patched, CRunningScript::Process+0xB7\r\n"
              "    0x00469FB0 to 0x00469FB4 differ from the file\r\n"
              "    the script site: plugins\\bar.dll's hook, which scmcrash chains with (see Host build)\r\n");
}

TEST(ComposePatchedCode, EachCheckAndEachDifference)
{
    std::unique_ptr<CrashSnapshot> pSnap = PartSnapshot();
    PatchedCode& patched = pSnap->patched;
    patched.exeFile = ExeFile::COMPARED;
    patched.nChecks = 6;
    // DifferingCheck puts the differing bytes 4 above its argument and the checked address 0x10
    // above it: 0x00500000 gives 0x00500004 to 0x00500008, and 0x00500010. The target lies in a
    // script module, hence the line about a mod's hook.
    patched.aChecks[0] = DifferingCheck(0x00500000, { JumpKind::CALL_REL, 0x00500004, 0, true, 0x10000040 });
    // Changes the label from "frame" to "fault address".
    patched.aChecks[0].bFault = true;
    // Without a jump, a difference elsewhere reads "no jump or call", but at the script site it is
    // put down to scmcrash's own patch.
    patched.aChecks[1] = DifferingCheck(SCRIPT_COMMAND_SITE - 4, { JumpKind::NONE, 0, 0, false, 0 });
    // The target was not read, so only the pointer's address can be shown and no module is named.
    patched.aChecks[2] = DifferingCheck(0x00600000, { JumpKind::JUMP_POINTER, 0x00600004, 0x00A00000, false, 0 });
    patched.aChecks[3] = DifferingCheck(0x00700000, {});
    // This check and the next have no differing bytes, so each takes a single line without details
    // below it.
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
    // With the count at 1 the other five checks are left out although they are still in the array,
    // so the last line belongs to the changed jump. It names the module but does not add that a
    // mod hooked the code.
    EXPECT_EQ(PartLines(ComposePart(ComposePatchedCode, *pSnap)).back(),
              "    push and ret at 0x00500004 to 0x7B600010, C:\\windows\\system32\\kernel32.dll+0x10");
}

struct FileCase {
    ExeFile     exeFile;
    const char* szLine;
};

// The first two reasons print no addresses. Only the relocated one shows both bases, first the one
// from the file and then the one in memory.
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
        // An empty line, the heading and the reason make three lines; a listed check would add a
        // fourth. The assertion also keeps the index 2 below within the list.
        ASSERT_EQ(vstrLines.size(), 3u) << c.szLine;
        EXPECT_EQ(vstrLines[2], c.szLine);
    }
}

} // namespace
