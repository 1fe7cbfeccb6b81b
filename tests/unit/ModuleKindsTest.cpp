// Module kinds: the host by its base, system DLLs below the Windows folder, plugins by ".asi" or
// the game folder's scripts and plugins folders, and the rest.
#include <gtest/gtest.h>

#include "core/ModuleKinds.h"
#include "TestSnapshots.h"

namespace {

// Checks how KindOf sorts modules into host, plugin, system and other from their base and name,
// together with what the snapshot knows of the executable and the Windows folder. It then checks
// which of those kinds count as candidates.
struct KindCase {
    uint32_t    dwBase;
    const char* szName;
    ModuleKind  kind;
};

// The cases fix which rule wins. The Windows folder beats the ".asi" ending, and that ending makes
// a plugin in other folders too. Folder names match without regard to case and with either slash,
// but only as whole names: "scriptsx" and "windowsapps" do not count.
const KindCase g_kindCases[] = {
    { 0x00400000, "gta_sa.exe", ModuleKind::HOST },
    { 0x00400000, "anything.dll", ModuleKind::HOST },          // the base decides, not the name
    { 0x10000000, "gta_sa.exe", ModuleKind::OTHER },           // a second file of that name elsewhere
    { 0x10000000, "scripts\\foo.asi", ModuleKind::PLUGIN },
    { 0x10000000, "foo.ASI", ModuleKind::PLUGIN },
    { 0x10000000, "D:\\mods\\foo.asi", ModuleKind::PLUGIN },
    { 0x10000000, "scripts\\helper.dll", ModuleKind::PLUGIN },
    { 0x10000000, "Plugins/helper.dll", ModuleKind::PLUGIN },
    { 0x10000000, "scriptsx\\helper.dll", ModuleKind::OTHER },
    { 0x10000000, "C:\\games\\scripts\\helper.dll", ModuleKind::OTHER },   // outside the game folder
    { 0x10000000, "vorbisfile.dll", ModuleKind::OTHER },
    { 0x7B600000, "C:\\windows\\system32\\kernel32.dll", ModuleKind::SYSTEM },
    { 0x7B600000, "c:\\WINDOWS\\SysWOW64\\d3d9.dll", ModuleKind::SYSTEM },
    { 0x7B600000, "C:\\windowsapps\\x.dll", ModuleKind::OTHER },
    { 0x7B600000, "C:\\windows\\system32\\fake.asi", ModuleKind::SYSTEM },
};

TEST(KindOf, JudgesEachModule)
{
    std::unique_ptr<CrashSnapshot> pSnap = PartSnapshot();
    // The base is printed in decimal on failure: 0x10000000 shows as 268435456.
    for (const KindCase& c : g_kindCases)
        EXPECT_EQ(KindOf(Module(c.dwBase, 0x1000, c.szName), *pSnap), c.kind) << c.szName << " at " << c.dwBase;
}

TEST(KindOf, NoHostWithoutTheExecutableAndNoSystemWithoutTheFolder)
{
    std::unique_ptr<CrashSnapshot> pSnap = PartSnapshot();
    // Base and name still match the game, yet without this flag neither makes the module the host.
    pSnap->host.bHaveExe = false;
    pSnap->szWindowsFolder[0] = '\0';
    EXPECT_EQ(KindOf(Module(0x00400000, 0x1000, "gta_sa.exe"), *pSnap), ModuleKind::OTHER);
    EXPECT_EQ(KindOf(Module(0x7B600000, 0x1000, "C:\\windows\\system32\\kernel32.dll"), *pSnap), ModuleKind::OTHER);
}

// OTHER is a candidate too, so a module that KindOf cannot place stays among the candidates.
TEST(KindName, NamesEveryKindAndTheCandidatesAreTheModsKinds)
{
    EXPECT_STREQ(KindName(ModuleKind::HOST), "host");
    EXPECT_STREQ(KindName(ModuleKind::PLUGIN), "plugin");
    EXPECT_STREQ(KindName(ModuleKind::SYSTEM), "system");
    EXPECT_STREQ(KindName(ModuleKind::OTHER), "other");
    EXPECT_FALSE(IsCandidate(ModuleKind::HOST));
    EXPECT_TRUE(IsCandidate(ModuleKind::PLUGIN));
    EXPECT_FALSE(IsCandidate(ModuleKind::SYSTEM));
    EXPECT_TRUE(IsCandidate(ModuleKind::OTHER));
}

} // namespace
