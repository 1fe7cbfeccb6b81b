// The module list: its order, the look-up of an address, and paths below the game folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/Modules.h"
#include "TestSnapshots.h"

namespace {

std::vector<uint32_t> BasesOf(const std::vector<ModuleEntry>& vModules)
{
    std::vector<uint32_t> vdwBases;
    for (const ModuleEntry& module : vModules)
        vdwBases.push_back(module.dwBase);
    return vdwBases;
}

TEST(SortModules, OrdersByBaseAndKeepsEachEntryWhole)
{
    std::vector<ModuleEntry> vModules = {
        Module(0x7B000000, 0x1000, "kernel32.dll"), Module(0x00400000, 0x2000, "gta_sa.exe"),
        Module(0x10000000, 0x3000, "scripts\\a.asi"), Module(0x00380000, 0x4000, "vorbis.dll"),
        Module(0xFFFF0000, 0x5000, "top.dll"),
    };
    SortModules(vModules.data(), vModules.size());
    EXPECT_EQ(BasesOf(vModules), (std::vector<uint32_t>{ 0x00380000, 0x00400000, 0x10000000, 0x7B000000, 0xFFFF0000 }));
    EXPECT_STREQ(vModules[0].szName, "vorbis.dll");
    EXPECT_EQ(vModules[0].dwSize, 0x4000u);
    EXPECT_STREQ(vModules[2].szName, "scripts\\a.asi");
    EXPECT_EQ(vModules[4].dwSize, 0x5000u);
}

TEST(SortModules, LeavesSortedListsAndTheEmptyListAlone)
{
    std::vector<ModuleEntry> vModules = { Module(0x1000, 1, "a"), Module(0x2000, 1, "b"), Module(0x3000, 1, "c") };
    SortModules(vModules.data(), vModules.size());
    EXPECT_EQ(BasesOf(vModules), (std::vector<uint32_t>{ 0x1000, 0x2000, 0x3000 }));
    SortModules(vModules.data(), 0);
    SortModules(vModules.data(), 1);
    EXPECT_EQ(BasesOf(vModules), (std::vector<uint32_t>{ 0x1000, 0x2000, 0x3000 }));
}

TEST(SortModules, ReversedList)
{
    std::vector<ModuleEntry> vModules;
    for (uint32_t dw = 40; dw > 0; --dw)
        vModules.push_back(Module(dw * 0x10000, 0x1000, "m"));
    SortModules(vModules.data(), vModules.size());
    for (size_t i = 0; i < vModules.size(); ++i)
        EXPECT_EQ(vModules[i].dwBase, (i + 1) * 0x10000);
}

struct LookupCase {
    uint32_t    dwAddress;
    const char* szModule;   // nullptr: no module
};

TEST(FindModule, FindsTheModuleThatHoldsTheAddress)
{
    const std::vector<ModuleEntry> vModules = {
        Module(0x00400000, 0x00C00000, "gta_sa.exe"), Module(0x10000000, 0x00005000, "scripts\\a.asi"),
        Module(0x10005000, 0x00001000, "b.asi"), Module(0xFFFF0000, 0x00010000, "top.dll"),
    };
    const LookupCase cases[] = {
        { 0x00000000, nullptr },        { 0x003FFFFF, nullptr },         { 0x00400000, "gta_sa.exe" },
        { 0x00469FB0, "gta_sa.exe" },   { 0x00FFFFFF, "gta_sa.exe" },    { 0x01000000, nullptr },
        { 0x0FFFFFFF, nullptr },        { 0x10000000, "scripts\\a.asi" }, { 0x10004FFF, "scripts\\a.asi" },
        { 0x10005000, "b.asi" },        { 0x10005FFF, "b.asi" },         { 0x10006000, nullptr },
        { 0xFFFEFFFF, nullptr },        { 0xFFFF0000, "top.dll" },       { 0xFFFFFFFF, "top.dll" },
    };
    for (const LookupCase& c : cases) {
        const ModuleEntry* pModule = FindModule(vModules.data(), vModules.size(), c.dwAddress);
        if (c.szModule == nullptr)
            EXPECT_EQ(pModule, nullptr) << std::hex << c.dwAddress;
        else if (pModule == nullptr)
            ADD_FAILURE() << std::hex << c.dwAddress << " found no module";
        else
            EXPECT_STREQ(pModule->szName, c.szModule) << std::hex << c.dwAddress;
    }
}

TEST(FindModule, EmptyListHoldsNothing)
{
    EXPECT_EQ(FindModule(nullptr, 0, 0x00400000), nullptr);
}

struct PathCase {
    const char* szPath;
    const char* szFolder;
    const char* szShown;
};

TEST(PathBelowFolder, ShortensOnlyPathsBelowTheFolder)
{
    const PathCase cases[] = {
        { "C:\\Games\\GTA\\scripts\\a.asi", "C:\\Games\\GTA", "scripts\\a.asi" },
        { "C:\\Games\\GTA\\vorbis.dll",     "C:\\Games\\GTA\\", "vorbis.dll" },
        { "c:\\games\\gta\\vorbis.dll",     "C:\\Games\\GTA", "vorbis.dll" },
        { "C:/Games/GTA/d3d9.dll",          "C:\\Games\\GTA", "d3d9.dll" },
        { "C:\\Games\\GTAX\\a.dll",         "C:\\Games\\GTA", "C:\\Games\\GTAX\\a.dll" },
        { "C:\\Games\\GT",                  "C:\\Games\\GTA", "C:\\Games\\GT" },
        { "C:\\Games\\GTA",                 "C:\\Games\\GTA", "C:\\Games\\GTA" },
        { "C:\\Games\\GTA\\",               "C:\\Games\\GTA", "C:\\Games\\GTA\\" },
        { "C:\\windows\\system32\\k.dll",   "C:\\Games\\GTA", "C:\\windows\\system32\\k.dll" },
        { "C:\\Games\\GTA\\a.dll",          "", "C:\\Games\\GTA\\a.dll" },
        { "",                               "C:\\Games\\GTA", "" },
    };
    for (const PathCase& c : cases)
        EXPECT_STREQ(PathBelowFolder(c.szPath, c.szFolder), c.szShown) << c.szPath << " in " << c.szFolder;
}

TEST(FileNameOf, TakesWhatFollowsTheLastSeparator)
{
    EXPECT_STREQ(FileNameOf("C:\\Games\\GTA\\gta_sa.exe"), "gta_sa.exe");
    EXPECT_STREQ(FileNameOf("C:/Games/GTA/gta_sa.exe"), "gta_sa.exe");
    EXPECT_STREQ(FileNameOf("gta_sa.exe"), "gta_sa.exe");
    EXPECT_STREQ(FileNameOf("C:\\Games\\"), "");
}

} // namespace
