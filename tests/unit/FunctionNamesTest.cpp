// The names of the functions that addresses lie in: the game's table, a mod's exports, and the text.
// The expected names and starts are the rows of host/data/host-functions.csv, written out here.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/FunctionNames.h"
#include "TestSnapshots.h"

namespace {

// Checks the way from a code address to a function's name in three stages: FindHostFunction
// searches the game's table, FunctionOffsetText words a name with its offset, and CodeAddressText
// puts the module in front and picks the table or a mod's export. The lookups run from tables of
// cases, each with a label that is printed when it fails. Cases for CodeAddressText also carry a
// function that alters a fresh snapshot before the text is made.
struct LookupCase {
    const char* szWhat;
    uint32_t    dwAddress;
    bool        bFound;
    uint32_t    dwStart;
    const char* szName;
};

// Many cases sit on either side of a limit. 0x00469FFF still belongs to the row at 0x00469F00,
// while 0x0046A000 starts the next. After the last row the reach is limited: 0x00856880 + 0x3000 =
// 0x00859880 is found and one byte more is not. Between rows no such limit applies, as 0x007C4000
// shows. Rows with bFound false leave start and name as fillers.
const LookupCase g_lookupCases[] = {
    { "the first row's start", 0x00403DF0, true, 0x00403DF0, "GetBuildingPool" },
    { "just below the first row", 0x00403DEF, false, 0, "" },
    { "the executable's first code page", 0x00401000, false, 0, "" },
    { "the start of a row in the middle", 0x00571B70, true, 0x00571B70, "CEntity::RegisterReference" },
    { "inside a function", 0x00571B73, true, 0x00571B70, "CEntity::RegisterReference" },
    { "the last byte before the next start", 0x00469FFF, true, 0x00469F00, "CRunningScript::Process" },
    { "the next start", 0x0046A000, true, 0x0046A000, "CTheScripts::Process" },
    { "a row of the second block", 0x00403F00, true, 0x00403F00, "CAnimatedBuilding::PreRender" },
    { "a row not 16-byte aligned", 0x0082119A, true, 0x0082119A, "operator new" },
    { "a template instance's name whole", 0x0040C273, true, 0x0040C270,
      "CStreaming::ProcessEntitiesInSectorList<CPtrListSingleLink<CEntity*>>" },
    { "far into the largest gap: still the row below", 0x007C4000, true, 0x00764F60, "_rwD3D9VSGetRadiusInLocalSpace" },
    { "the last row's start", 0x00856880, true, 0x00856880, "CInterestingEvents::Destructor" },
    { "the last row's near bound", 0x00859880, true, 0x00856880, "CInterestingEvents::Destructor" },
    { "past the last row's near bound", 0x00859881, false, 0, "" },
    { "the executable's data", 0x00B6F980, false, 0, "" },
    { "below the image", 0x00010000, false, 0, "" },
    { "the top of the address space", 0xFFFFFFFF, false, 0, "" },
};

TEST(FindHostFunction, TheGreatestStartAtOrBelowWithinTheTable)
{
    for (const LookupCase& c : g_lookupCases) {
        uint32_t dwStart = 0;
        char szName[FUNCTION_NAME_SIZE] = "";
        // An assertion that ends the test, since start and name mean nothing when the result
        // itself is wrong.
        ASSERT_EQ(FindHostFunction(c.dwAddress, dwStart, szName, sizeof szName), c.bFound) << c.szWhat;
        // What the function leaves in its outputs after a failed lookup is not tested.
        if (!c.bFound)
            continue;
        EXPECT_EQ(dwStart, c.dwStart) << c.szWhat;
        EXPECT_STREQ(szName, c.szName) << c.szWhat;
    }
}

TEST(FindHostFunction, EveryRowOfABlockDecodesFromItsStart)
{
    // The 16 rows of the first block, and the first two of the second, in address order.
    const char* const aszNames[] = {
        "GetBuildingPool", "CBuilding::Constructor", "CEntity::SetIsStatic", "CEntity::ProcessControl",
        "CEntity::ProcessCollision", "CEntity::ProcessShift", "CEntity::TestCollision", "CEntity::Teleport",
        "CEntity::SpecialEntityPreCollisionStuff", "CEntity::SpecialEntityCalcCollisionSteps",
        "CEntity::FlagToDestroyWhenNextProcessed", "CBuilding::ReplaceWithNewModel", "CAnimatedBuilding::PreRender",
        "CBuildingPool::New", "CBuilding::operator new", "CBuilding::operator delete", "IsBuildingPointerValid",
        "CRect::IsFlipped",
    };
    const uint32_t adwStarts[] = { 0x00403DF0, 0x00403E00, 0x00403E20, 0x00403E40, 0x00403E50, 0x00403E60,
                                   0x00403E70, 0x00403E80, 0x00403E90, 0x00403EA0, 0x00403EB0, 0x00403EC0,
                                   0x00403F00, 0x00403FA0, 0x00404090, 0x004040A0, 0x004040E0, 0x00404190 };
    // The count comes from adwStarts, so aszNames must keep the same length and order: 18 entries
    // in each.
    for (size_t i = 0; i < sizeof adwStarts / sizeof adwStarts[0]; ++i) {
        uint32_t dwStart = 0;
        char szName[FUNCTION_NAME_SIZE] = "";
        // Asks one byte past the start, so that returning the queried address unchanged would fail
        // the check below.
        ASSERT_TRUE(FindHostFunction(adwStarts[i] + 1, dwStart, szName, sizeof szName)) << i;
        EXPECT_EQ(dwStart, adwStarts[i]) << i;
        EXPECT_STREQ(szName, aszNames[i]) << i;
    }
}

TEST(FindHostFunction, CutsTheNameToTheBuffer)
{
    uint32_t dwStart = 0;
    // Room for eight characters and the terminator. "CEntity::RegisterReference" is cut after
    // "CEntity:", and the lookup still succeeds.
    char szName[9];
    ASSERT_TRUE(FindHostFunction(0x00571B73, dwStart, szName, sizeof szName));
    EXPECT_STREQ(szName, "CEntity:");
}

TEST(FunctionOffsetText, NearTheStartTheNameFarFromItAnUnnamedFunction)
{
    // The longest wording adds 29 characters before the name and up to 11 after it, as in
    // +0xFFFFFFFF, which fits in the 48 extra bytes.
    char szText[FUNCTION_NAME_SIZE + 48];
    FunctionOffsetText(szText, sizeof szText, "CFoo::Bar", 0, 0x1000);
    EXPECT_STREQ(szText, "CFoo::Bar+0x0");
    // The limit is inclusive: an offset of 0x1000 still counts as inside the named function,
    // 0x1001 no longer does.
    FunctionOffsetText(szText, sizeof szText, "CFoo::Bar", 0x1000, 0x1000);
    EXPECT_STREQ(szText, "CFoo::Bar+0x1000");
    FunctionOffsetText(szText, sizeof szText, "CFoo::Bar", 0x1001, 0x1000);
    EXPECT_STREQ(szText, "in an unnamed function after CFoo::Bar+0x1001");
}

// The set-up is a plain function pointer, so the lambdas in the table must capture nothing.
struct TextCase {
    const char* szWhat;
    void (*pfnSetUp)(CrashSnapshot&);
    uint32_t    dwAddress;
    const char* szText;
};

// Records a name for one exact address, not for a range: with 0x1000102C added, a lookup of
// 0x1000102D finds no export. The offset in the text is counted from dwStart, so 0x1000102C with
// start 0x10001000 gives +0x2C.
void AddExport(CrashSnapshot& snap, uint32_t dwAddress, uint32_t dwStart, const char* szName)
{
    ExportName& name = snap.exports.aNames[snap.exports.nNames++];
    name.dwAddress = dwAddress;
    name.dwStart = dwStart;
    strcpy(name.szName, szName);
}

// Two offsets appear in a full line. For 0x00571B73 the module's is 0x00571B73 - 0x00400000 =
// 0x171B73 and the function's is 0x00571B73 - 0x00571B70 = 0x3. The function is left out when the
// build is another, was not read, or the executable moved, because the table holds fixed
// addresses. The relocated case keeps the module offset: 0x00471B73 - 0x00300000 is again
// 0x171B73. An export is prefixed with the module's file name without its folder.
const TextCase g_textCases[] = {
    { "the game's function", [](CrashSnapshot&) {}, 0x00571B73,
      "gta_sa.exe+0x171B73 CEntity::RegisterReference+0x3" },
    { "the game's, far after the last named start before it", [](CrashSnapshot&) {}, 0x007C4000,
      "gta_sa.exe+0x3C4000 in an unnamed function after _rwD3D9VSGetRadiusInLocalSpace+0x5F0A0" },
    { "the game's, below the table", [](CrashSnapshot&) {}, 0x00401000, "gta_sa.exe+0x1000" },
    // The row 0x004C9680 CVehicleModelInfo::CreateInstance holds the known crash site 0x004C9691.
    { "the game's, at a known crash site", [](CrashSnapshot&) {}, 0x004C9691,
      "gta_sa.exe+0xC9691 CVehicleModelInfo::CreateInstance+0x11" },
    { "another build: the table's addresses are not its own",
      [](CrashSnapshot& s) { s.host.build = GameBuild::STEAM; }, 0x00571B73, "gta_sa.exe+0x171B73" },
    { "the build's word not read", [](CrashSnapshot& s) { s.host.build = GameBuild::NOT_READ; }, 0x00571B73,
      "gta_sa.exe+0x171B73" },
    { "the executable relocated",
      [](CrashSnapshot& s) { s.aModules[0].dwBase = 0x00300000; s.dwImageBase = 0x00300000; }, 0x00471B73,
      "gta_sa.exe+0x171B73" },
    { "a mod's export", [](CrashSnapshot& s) { AddExport(s, 0x1000102C, 0x10001000, "InstallHooks"); }, 0x1000102C,
      "scripts\\foo.asi+0x102C foo.asi!InstallHooks+0x2C" },
    { "a mod's export by ordinal", [](CrashSnapshot& s) { AddExport(s, 0x11000010, 0x11000000, "#3"); }, 0x11000010,
      "plugins\\bar.dll+0x10 bar.dll!#3+0x10" },
    { "a mod's export far below", [](CrashSnapshot& s) { AddExport(s, 0x10012000, 0x10001000, "InstallHooks"); },
      0x10012000, "scripts\\foo.asi+0x12000 in an unnamed function after foo.asi!InstallHooks+0x11000" },
    { "a mod's address that has no export named", [](CrashSnapshot& s) { AddExport(s, 0x1000102C, 0x10001000, "A"); },
      0x1000102D, "scripts\\foo.asi+0x102D" },
    { "no module", [](CrashSnapshot&) {}, 0x06000000, "no module" },
};

TEST(CodeAddressText, TheModuleAndOffsetThenTheFunction)
{
    for (const TextCase& c : g_textCases) {
        // A new snapshot for each case, since the set-ups change the build, the bases and the
        // export list, and would otherwise carry over into later cases.
        std::unique_ptr<CrashSnapshot> pSnap = PartSnapshot();
        c.pfnSetUp(*pSnap);
        char szText[LINE_SIZE];
        CodeAddressText(szText, sizeof szText, *pSnap, c.dwAddress);
        EXPECT_STREQ(szText, c.szText) << c.szWhat;
    }
}

} // namespace
