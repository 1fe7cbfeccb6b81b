// The module list: its order, the look-up of an address, and paths below the game folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/Modules.h"
#include "TestBuffers.h"
#include "TestSnapshots.h"

namespace {

// Reduces a list to its base addresses, in list order, so that the sort tests can compare the
// whole order at once. Names and sizes are dropped here, so whether they moved along with their
// base has to be checked separately.
std::vector<uint32_t> BasesOf(const std::vector<ModuleEntry>& vModules)
{
    std::vector<uint32_t> vdwBases;
    for (const ModuleEntry& module : vModules)
        vdwBases.push_back(module.dwBase);
    return vdwBases;
}

TEST(SortModules, OrdersByBaseAndKeepsEachEntryWhole)
{
    // The bases start out of order and each entry has its own size, so a sort that moved only some
    // of the fields would show. 0xFFFF0000 has its top bit set: compared as a signed number it
    // would be negative and come first, but it must come last.
    std::vector<ModuleEntry> vModules = {
        Module(0x7B000000, 0x1000, "kernel32.dll"), Module(0x00400000, 0x2000, "gta_sa.exe"),
        Module(0x10000000, 0x3000, "scripts\\a.asi"), Module(0x00380000, 0x4000, "vorbis.dll"),
        Module(0xFFFF0000, 0x5000, "top.dll"),
    };
    SortModules(vModules.data(), vModules.size());
    EXPECT_EQ(BasesOf(vModules), (std::vector<uint32_t>{ 0x00380000, 0x00400000, 0x10000000, 0x7B000000, 0xFFFF0000 }));
    // Base 0x00380000 stood fourth in the list, with size 0x4000. Its name and its size must both
    // be at index 0 now.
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
    // With a count of 0 or 1 there is no pair to compare. A loop bound taken as the count minus
    // one would wrap for an unsigned 0 and run far past the list.
    SortModules(vModules.data(), 0);
    SortModules(vModules.data(), 1);
    EXPECT_EQ(BasesOf(vModules), (std::vector<uint32_t>{ 0x1000, 0x2000, 0x3000 }));
}

TEST(SortModules, ReversedList)
{
    std::vector<ModuleEntry> vModules;
    // The bases run from 0x280000 (40 * 0x10000) down to 0x10000, so each pair is in the wrong
    // order. Once sorted, index i must hold (i + 1) * 0x10000.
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
    // Ascending by base, the order SortModules produces. b.asi starts at 0x10005000, exactly where
    // a.asi ends, with gaps elsewhere. The end of top.dll, 0xFFFF0000 + 0x10000, wraps to 0 in 32
    // bits, so a 32-bit check for an address below base plus size would miss the whole module.
    const std::vector<ModuleEntry> vModules = {
        Module(0x00400000, 0x00C00000, "gta_sa.exe"), Module(0x10000000, 0x00005000, "scripts\\a.asi"),
        Module(0x10005000, 0x00001000, "b.asi"), Module(0xFFFF0000, 0x00010000, "top.dll"),
    };
    // The base belongs to the module, base plus size does not: 0x00FFFFFF is the last address in
    // gta_sa.exe, and 0x01000000 is already outside.
    const LookupCase cases[] = {
        { 0x00000000, nullptr },        { 0x003FFFFF, nullptr },         { 0x00400000, "gta_sa.exe" },
        { 0x00469FB0, "gta_sa.exe" },   { 0x00FFFFFF, "gta_sa.exe" },    { 0x01000000, nullptr },
        { 0x0FFFFFFF, nullptr },        { 0x10000000, "scripts\\a.asi" }, { 0x10004FFF, "scripts\\a.asi" },
        { 0x10005000, "b.asi" },        { 0x10005FFF, "b.asi" },         { 0x10006000, nullptr },
        { 0xFFFEFFFF, nullptr },        { 0xFFFF0000, "top.dll" },       { 0xFFFFFFFF, "top.dll" },
    };
    for (const LookupCase& c : cases) {
        const ModuleEntry* pModule = FindModule(vModules.data(), vModules.size(), c.dwAddress);
        // A null result is handled before the name is compared, since reading szName through it
        // would end the whole run instead of failing this one address.
        if (c.szModule == nullptr)
            EXPECT_EQ(pModule, nullptr) << std::hex << c.dwAddress;
        else if (pModule == nullptr)
            ADD_FAILURE() << std::hex << c.dwAddress << " found no module";
        else
            EXPECT_STREQ(pModule->szName, c.szModule) << std::hex << c.dwAddress;
    }
}

// Each address to the last DLL unloaded from it; the trace's bounds taken as they are, its entries
// that found no room ignored.
TEST(FindUnloaded, TheLastDllUnloadedFromTheAddress)
{
    // The first two ranges overlap from 0x10000800 to 0x10000FFF, where both hold the address and
    // second.asi must win. second.asi ends just before 0x10001800. top.dll reaches the end of the
    // address space, so its base plus size wraps to 0.
    UnloadedModules unloaded = {};
    unloaded.aModules[0] = { 0x10000000, 0x1000, 9, "first.asi" };
    unloaded.aModules[1] = { 0x10000800, 0x1000, 12, "second.asi" };
    unloaded.aModules[2] = { 0xFFFFF000, 0x1000, 2, "top.dll" };
    unloaded.nModules = 3;
    const struct {
        uint32_t dwAddress;
        const char* szName;
    } cases[] = {
        { 0x0FFFFFFF, "none" }, { 0x10000000, "first.asi" }, { 0x100007FF, "first.asi" },
        { 0x10000800, "second.asi" }, { 0x10000FFF, "second.asi" }, { 0x10001800, "none" },
        { 0xFFFFFFFF, "top.dll" },
    };
    for (const auto& c : cases) {
        const UnloadedModule* pFound = FindUnloaded(unloaded, c.dwAddress);
        // The text "none" stands for a null result, so that hits and misses go through the same
        // comparison.
        EXPECT_STREQ(pFound != nullptr ? pFound->szName : "none", c.szName) << std::hex << c.dwAddress;
    }
    // The count is now one above MAX_UNLOADED_MODULES. No entry holds 0x20000000, so no early hit
    // can end the search, and it has to stop at the limit rather than at the count.
    unloaded.nModules = MAX_UNLOADED_MODULES + 1;
    EXPECT_EQ(FindUnloaded(unloaded, 0x20000000), nullptr);
}

TEST(FindModule, EmptyListHoldsNothing)
{
    // With a count of 0 the list must not be read, so a null pointer is accepted here.
    EXPECT_EQ(FindModule(nullptr, 0, 0x00400000), nullptr);
}

struct PathCase {
    const char* szPath;
    const char* szFolder;
    const char* szShown;
};

TEST(PathBelowFolder, ShortensOnlyPathsBelowTheFolder)
{
    // The comparison ignores letter case, takes a slash for a backslash, and must end at a
    // separator, so GTAX is not below GTA. The folder may be given with or without its trailing
    // separator. The folder's own path stays whole, since cutting it would leave nothing to show,
    // and an empty folder shortens nothing.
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
    // A path that ends with a separator has an empty file name, not the name of its last folder.
    EXPECT_STREQ(FileNameOf("C:\\Games\\"), "");
}

} // namespace

// A path that fits is copied whole; a longer one keeps its start, the mark and its end, within the
// buffer, with its file name whole when that takes no more than three quarters of the room.
TEST(FitPath, CutsWithAVisibleMarkAndKeepsTheFileName)
{
    struct FitCase {
        const char* szPath;
        size_t      nSize;
        const char* szExpected;
    };
    // The room is the size less the terminator and the five characters of the mark: 18 - 1 - 5 =
    // 12. The file name is counted with its separator. When it is too long for three quarters of
    // the room, start and end share the room by halves, and an odd byte goes to the start: 11
    // gives 6 and 5.
    const FitCase cases[] = {
        { "C:\\game\\gta_sa.exe", 19, "C:\\game\\gta_sa.exe" },      // 18 bytes: fits exactly
        { "C:\\game\\gta_sa.exe", 18, "C:\\gam[...]sa.exe" },         // 12 of room; the name's 11 exceed three quarters: half
        { "C:\\abcdefgh\\name.asi", 20, "C:\\ab[...]\\name.asi" },    // 14 of room; the name's 9 kept
        { "C:\\folder\\sub\\x.dll", 16, "C:\\f[...]\\x.dll" },       // 10 of room; the name's 6 kept
        { "C:\\a\\b\\longname.asi", 17, "C:\\a\\b[...]e.asi" },      // 11 of room; the name's 13 exceed three quarters: half
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.szPath);
        std::unique_ptr<char[]> pszBuf = DirtyBlock(c.nSize);
        FitPath(pszBuf.get(), c.nSize, c.szPath, strlen(c.szPath));
        EXPECT_EQ(TextIn(pszBuf.get(), c.nSize), c.szExpected);
    }
}

// No UTF-8 character loses some of its bytes at either side of the mark.
TEST(FitPath, SplitsNoCharacter)
{
    // Mixes characters of one, two and three bytes, so that as the size grows the cut falls at
    // many different places within them.
    const std::string strPath = "C:\\модули\\日本語のフォルダ\\crash_ß.dll";
    // sizeof counts the mark's terminator, so the smallest size leaves one byte of room beside the
    // mark. The largest is the first at which the whole path fits.
    for (size_t nSize = sizeof PATH_CUT_MARK + 1; nSize <= strPath.size() + 1; ++nSize) {
        SCOPED_TRACE(testing::Message() << "size " << nSize);
        std::unique_ptr<char[]> pszBuf = DirtyBlock(nSize);
        FitPath(pszBuf.get(), nSize, strPath.data(), strPath.size());
        const std::string strFitted = TextIn(pszBuf.get(), nSize);
        const size_t nMark = strFitted.find(PATH_CUT_MARK);
        if (nSize > strPath.size()) {
            EXPECT_EQ(strFitted, strPath);
            continue;
        }
        // Has to stop the test here: npos plus the length of the mark would wrap to a small offset
        // and give a meaningless end.
        ASSERT_NE(nMark, std::string::npos) << strFitted;
        const std::string strHead = strFitted.substr(0, nMark);
        const std::string strTail = strFitted.substr(nMark + sizeof PATH_CUT_MARK - 1);
        EXPECT_EQ(strPath.compare(0, strHead.size(), strHead), 0);
        EXPECT_EQ(strPath.compare(strPath.size() - strTail.size(), strTail.size(), strTail), 0);
        // UTF-8 continuation bytes have 10 as their top two bits. A two-byte character such as D0
        // BC has its lead byte D0 masked to C0 and its second byte BC masked to 80.
        const auto IsContinuation = [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) == 0x80; };
        EXPECT_FALSE(!strTail.empty() && IsContinuation(strTail[0])) << "the end starts inside a character";
        // Looks at the first byte left out after the start. If that is a continuation byte, its
        // character's lead byte was kept without it.
        EXPECT_FALSE(IsContinuation(strPath[strHead.size()])) << "the start ends inside a character";
        // At most, not exactly: moving a cut to a character boundary may leave some of the room
        // unused.
        EXPECT_LE(strHead.size() + strTail.size() + sizeof PATH_CUT_MARK - 1, nSize - 1);
    }
}
