// The extended section: the call test on code bytes, the module order and look-up, paths below the
// game folder, the site's bytes, and the section's text, written out whole where it matters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "report/ExtendedReport.h"

namespace {

// ---- EndsWithCall -------------------------------------------------------------------------------

struct CallCase {
    const char*          szWhat;
    std::vector<uint8_t> vbCode;   // the bytes that end at the candidate return address
    // True for near calls alone; the far form counts as no call.
    bool                 bCall;
};

// An indirect near call is FF with 2 in the middle three bits of the next byte: D0 is 11 010 000,
// a call through eax, while D8 has 3 there and E0 has 4. The same byte fixes the length. A low
// field of 4 adds a SIB byte, and the top two bits add a displacement of one or four bytes. The
// instruction must end exactly at the end of the bytes, so a form cut short, or followed by a nop,
// is no call.
const CallCase g_callCases[] = {
    { "call rel32",                       { 0xE8, 0x10, 0x20, 0x30, 0x40 }, true },
    { "call rel32 after other code",      { 0x55, 0x8B, 0xE8, 0x00, 0x00, 0x00, 0x00 }, true },
    { "call rel32 cut short",             { 0xE8, 0x10, 0x20, 0x30 }, false },
    { "call eax",                         { 0xFF, 0xD0 }, true },
    { "call edi",                         { 0xFF, 0xD7 }, true },
    { "call far through a register (/3)", { 0xFF, 0xD8 }, false },
    { "jmp eax (/4)",                     { 0xFF, 0xE0 }, false },
    { "inc eax (/0)",                     { 0xFF, 0xC0 }, false },
    { "call [eax]",                       { 0xFF, 0x10 }, true },
    { "call [ebx]",                       { 0xFF, 0x13 }, true },
    { "call [esi]",                       { 0xFF, 0x16 }, true },
    { "call [edi]",                       { 0xFF, 0x17 }, true },
    { "FF 14 needs its SIB byte",         { 0x90, 0xFF, 0x14 }, false },
    { "FF 15 needs its disp32",           { 0x90, 0xFF, 0x15 }, false },
    { "call [esp] (SIB)",                 { 0xFF, 0x14, 0x24 }, true },
    { "call [eax+ecx*4] (SIB)",           { 0xFF, 0x14, 0x88 }, true },
    { "SIB with no base takes a disp32",  { 0xFF, 0x14, 0x85 }, false },
    { "call [0x00401000+eax*4]",          { 0xFF, 0x14, 0x85, 0x00, 0x10, 0x40, 0x00 }, true },
    { "call [abs32]",                     { 0xFF, 0x15, 0x00, 0x10, 0x40, 0x00 }, true },
    { "jmp [abs32] (/4)",                 { 0xFF, 0x25, 0x00, 0x10, 0x40, 0x00 }, false },
    { "call [eax+8]",                     { 0xFF, 0x50, 0x08 }, true },
    { "call [ebp+8]",                     { 0xFF, 0x55, 0x08 }, true },
    { "call [edi-4]",                     { 0xFF, 0x57, 0xFC }, true },
    { "FF 54 needs its SIB byte",         { 0xFF, 0x54, 0x08 }, false },
    { "call [esp+8] (SIB, disp8)",        { 0xFF, 0x54, 0x24, 0x08 }, true },
    { "call [eax+0x100]",                 { 0xFF, 0x90, 0x00, 0x01, 0x00, 0x00 }, true },
    { "call [ebp+0x100]",                 { 0xFF, 0x95, 0x00, 0x01, 0x00, 0x00 }, true },
    { "FF 94 needs its SIB byte",         { 0xFF, 0x94, 0x00, 0x01, 0x00, 0x00 }, false },
    { "call [esp+0x100] (SIB, disp32)",   { 0xFF, 0x94, 0x24, 0x00, 0x01, 0x00, 0x00 }, true },
    { "push [eax+8] (/6)",                { 0xFF, 0x70, 0x08 }, false },
    { "no call at all",                   { 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 }, false },
    { "a call that ends one byte early",  { 0xFF, 0xD0, 0x90 }, false },
    { "too few bytes for any form",       { 0xFF }, false },
};

TEST(EndsWithCall, RecognisesEachCallFormByItsLength)
{
    for (const CallCase& c : g_callCases) {
        // An exact copy on the heap: a read before the first byte trips AddressSanitizer.
        std::unique_ptr<uint8_t[]> pbCode(new uint8_t[c.vbCode.size()]);
        memcpy(pbCode.get(), c.vbCode.data(), c.vbCode.size());
        // The size is passed along with the end of the code, so the shorter rows also show that
        // longer forms are not tried beyond the bytes there are.
        EXPECT_EQ(EndsWithCall(pbCode.get(), c.vbCode.size()), c.bCall) << c.szWhat;
    }
}

TEST(EndsWithCall, LooksOnlyAtTheLastSevenBytes)
{
    // A long run of code: only the bytes right before the end decide.
    std::vector<uint8_t> vbCode(64, 0x90);
    // A call opcode far from the end: E8 counts only five bytes before the end, and this one is 64
    // bytes before it.
    vbCode[0] = 0xE8;
    EXPECT_FALSE(EndsWithCall(vbCode.data(), vbCode.size()));
    // FF D6 is call esi, placed in the last two bytes. The longest form, FF with its ModRM byte, a
    // SIB byte and a disp32, takes seven.
    vbCode[vbCode.size() - 2] = 0xFF;
    vbCode[vbCode.size() - 1] = 0xD6;
    EXPECT_TRUE(EndsWithCall(vbCode.data(), vbCode.size()));
}

// ---- modules ------------------------------------------------------------------------------------

ModuleEntry Module(uint32_t dwBase, uint32_t dwSize, const char* szName)
{
    // The entry is zeroed first because strncpy writes no terminator when the name fills its
    // count; the last byte of szName then stays zero.
    ModuleEntry module = {};
    module.dwBase = dwBase;
    module.dwSize = dwSize;
    strncpy(module.szName, szName, MODULE_NAME_SIZE - 1);
    return module;
}

std::vector<uint32_t> BasesOf(const std::vector<ModuleEntry>& vModules)
{
    // Reduces a list to its bases, so that an order can be compared in one expectation.
    std::vector<uint32_t> vdwBases;
    for (const ModuleEntry& module : vModules)
        vdwBases.push_back(module.dwBase);
    return vdwBases;
}

TEST(SortModules, OrdersByBaseAndKeepsEachEntryWhole)
{
    // The base 0xFFFF0000 must come last. Compared as a signed number it would be negative and
    // land first.
    std::vector<ModuleEntry> vModules = {
        Module(0x7B000000, 0x1000, "kernel32.dll"), Module(0x00400000, 0x2000, "gta_sa.exe"),
        Module(0x10000000, 0x3000, "scripts\\a.asi"), Module(0x00380000, 0x4000, "vorbis.dll"),
        Module(0xFFFF0000, 0x5000, "top.dll"),
    };
    SortModules(vModules.data(), vModules.size());
    EXPECT_EQ(BasesOf(vModules), (std::vector<uint32_t>{ 0x00380000, 0x00400000, 0x10000000, 0x7B000000, 0xFFFF0000 }));
    // Name and size must travel with their base: vorbis.dll was fourth in the list and keeps its
    // 0x4000.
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
    // Counts of 0 and 1 have no pair to compare; the list must come out as it went in, although it
    // holds three entries.
    SortModules(vModules.data(), 0);
    SortModules(vModules.data(), 1);
    EXPECT_EQ(BasesOf(vModules), (std::vector<uint32_t>{ 0x1000, 0x2000, 0x3000 }));
}

TEST(SortModules, ReversedList)
{
    std::vector<ModuleEntry> vModules;
    // Counts down from 40 to 1, so each entry starts on the wrong side of the others. After the
    // sort, index i must hold (i + 1) * 0x10000.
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
    // The list is in order of base, as SortModules leaves it. Two modules touch at 0x10005000. The
    // last one reaches the top of the address space, where base plus size wraps to 0 in 32 bits,
    // so a test of the form address < base + size would lose it.
    const std::vector<ModuleEntry> vModules = {
        Module(0x00400000, 0x00C00000, "gta_sa.exe"), Module(0x10000000, 0x00005000, "scripts\\a.asi"),
        Module(0x10005000, 0x00001000, "b.asi"), Module(0xFFFF0000, 0x00010000, "top.dll"),
    };
    // The addresses sit on both sides of each edge. The end is exclusive: gta_sa.exe covers
    // 0x00400000 to 0x00FFFFFF, and 0x01000000 is already outside. Address 0 lies below the first
    // module and must not match.
    const LookupCase cases[] = {
        { 0x00000000, nullptr },        { 0x003FFFFF, nullptr },         { 0x00400000, "gta_sa.exe" },
        { 0x00469FB0, "gta_sa.exe" },   { 0x00FFFFFF, "gta_sa.exe" },    { 0x01000000, nullptr },
        { 0x0FFFFFFF, nullptr },        { 0x10000000, "scripts\\a.asi" }, { 0x10004FFF, "scripts\\a.asi" },
        { 0x10005000, "b.asi" },        { 0x10005FFF, "b.asi" },         { 0x10006000, nullptr },
        { 0xFFFEFFFF, nullptr },        { 0xFFFF0000, "top.dll" },       { 0xFFFFFFFF, "top.dll" },
    };
    for (const LookupCase& c : cases) {
        const ModuleEntry* pModule = FindModule(vModules.data(), vModules.size(), c.dwAddress);
        // The null cases are split off because the name can be read only from a module that was
        // found; a missing one is reported as a failure, not dereferenced.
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
    // With a count of 0 the list pointer must not be read, so null is a valid argument.
    EXPECT_EQ(FindModule(nullptr, 0, 0x00400000), nullptr);
}

// ---- paths --------------------------------------------------------------------------------------

struct PathCase {
    const char* szPath;
    const char* szFolder;
    const char* szShown;
};

TEST(PathBelowFolder, ShortensOnlyPathsBelowTheFolder)
{
    // The comparison ignores case and takes / for \. The folder must end at a separator in the
    // path, which is why C:\Games\GTAX is not below C:\Games\GTA. A path that is the folder
    // itself, with or without its last separator, stays whole, since nothing would be left to
    // show. An empty folder shortens nothing.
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
    // A path that ends in a separator has an empty file name; the folder's name is not used in its
    // place.
    EXPECT_STREQ(FileNameOf("C:\\Games\\"), "");
}

// ---- the version resource -----------------------------------------------------------------------

// The start of a version resource as a linker lays it out: lengths, type, the key in UTF-16, padding
// to 32 bits, then the fixed file information.
std::vector<uint8_t> VersionResource(uint32_t dwVersionMs, uint32_t dwVersionLs)
{
    // The numbers are stored low byte first. 0x0034 is 52, the size of the fixed file information.
    std::vector<uint8_t> vb = { 0x5C, 0x03, 0x34, 0x00, 0x00, 0x00 };
    for (const char* pch = "VS_VERSION_INFO"; ; ++pch) {
        // The character is pushed before the test for the end, so the key's terminator is part of
        // the resource. Six bytes and 16 characters of two bytes make 38, and the padding brings
        // that to 40, the offset the tests below rely on.
        vb.push_back(static_cast<uint8_t>(*pch));
        vb.push_back(0);
        if (*pch == '\0')
            break;
    }
    while (vb.size() % 4 != 0)
        vb.push_back(0);
    for (uint32_t dw : { 0xFEEF04BDu, 0x00010000u, dwVersionMs, dwVersionLs, 0x00050006u, 0x00070008u })
        for (int nShift = 0; nShift < 32; nShift += 8)
            vb.push_back(static_cast<uint8_t>(dw >> nShift));
    return vb;
}

TEST(FixedFileVersion, ReadsTheFileVersionAfterTheSignature)
{
    // Each half holds two numbers, the high word first: 0x00010002 gives 1 and 2, 0x00030004 gives
    // 3 and 4.
    const std::vector<uint8_t> vb = VersionResource(0x00010002, 0x00030004);
    uint16_t awVersion[4] = {};
    ASSERT_TRUE(FixedFileVersion(vb.data(), vb.size(), awVersion));
    EXPECT_EQ(std::vector<uint16_t>(awVersion, awVersion + 4), (std::vector<uint16_t>{ 1, 2, 3, 4 }));
}

TEST(FixedFileVersion, NoSignatureOrTooFewBytesIsNoVersion)
{
    // Words of all ones and all zeros show that the halves are neither swapped nor mixed.
    std::vector<uint8_t> vb = VersionResource(0xFFFF0000, 0x0000FFFF);
    uint16_t awVersion[4] = {};
    // The signature's block is cut before the end of the file version.
    EXPECT_FALSE(FixedFileVersion(vb.data(), 40 + 15, awVersion));
    // Sixteen bytes from offset 40 are just enough: the signature, the structure's version and the
    // two halves of the file version take four each. What follows them is not needed.
    EXPECT_TRUE(FixedFileVersion(vb.data(), 40 + 16, awVersion));
    EXPECT_EQ(std::vector<uint16_t>(awVersion, awVersion + 4), (std::vector<uint16_t>{ 0xFFFF, 0, 0, 0xFFFF }));
    // Changes the lowest byte of the signature from 0xBD to 0xBE, with the rest of the resource
    // intact.
    vb[40] = 0xBE;
    EXPECT_FALSE(FixedFileVersion(vb.data(), vb.size(), awVersion));
    EXPECT_FALSE(FixedFileVersion(vb.data(), 0, awVersion));
}

// ---- the site's bytes ---------------------------------------------------------------------------

TEST(SiteRecordOf, TheHostsOwnBytesAreTheExpectedBuild)
{
    const SiteRecord site = SiteRecordOf(ORIGINAL_SITE_BYTES);
    EXPECT_EQ(site.state, SiteState::ORIGINAL);
    EXPECT_EQ(memcmp(site.abBytes, ORIGINAL_SITE_BYTES, SITE_BYTE_COUNT), 0);
}

TEST(SiteRecordOf, AnyOtherByteIsAnotherBuild)
{
    // One bit is flipped in a different byte on each turn, so the comparison must cover the site
    // from its first byte to its last.
    for (size_t i = 0; i < SITE_BYTE_COUNT; ++i) {
        uint8_t abBytes[SITE_BYTE_COUNT];
        memcpy(abBytes, ORIGINAL_SITE_BYTES, SITE_BYTE_COUNT);
        abBytes[i] ^= 0x01;
        const SiteRecord site = SiteRecordOf(abBytes);
        EXPECT_EQ(site.state, SiteState::OTHER) << "byte " << i;
        // The record must hold the bytes that were found, not the expected ones, because the
        // report prints them.
        EXPECT_EQ(memcmp(site.abBytes, abBytes, SITE_BYTE_COUNT), 0) << "byte " << i;
    }
}

// ---- the separator after the report ----

TEST(SectionSeparator, OneEmptyLineAfterTheReportsLastLine)
{
    // A report that ends in CR LF needs one more line end to make the empty line. Otherwise the
    // first line end closes the last line and the second makes the empty one. A bare LF, a bare CR
    // and an empty report count as not closed.
    EXPECT_STREQ(SectionSeparator("Last Opcode: 0001 in thread 'main' (0xA8B5C0)\r\n"), "\r\n");
    EXPECT_STREQ(SectionSeparator("Opcode Param Dump\r\n4 105 2488.5 -1666.75 13.25"), "\r\n\r\n");
    EXPECT_STREQ(SectionSeparator("a bare LF\n"), "\r\n\r\n");
    EXPECT_STREQ(SectionSeparator("\r"), "\r\n\r\n");
    EXPECT_STREQ(SectionSeparator(""), "\r\n\r\n");
}

// ---- the section's text -------------------------------------------------------------------------

// A crash in a plugin below the game folder, called from the host, on a readable stack.
std::unique_ptr<CrashSnapshot> TypicalSnapshot()
{
    // The fields not set below, such as nModulesSkipped and bModulesCut, must start out as zero:
    // the full text expected of this snapshot has no lines for them.
    std::unique_ptr<CrashSnapshot> pSnap(new CrashSnapshot());
    CrashSnapshot& snap = *pSnap;
    // Lies 0x1297F into scripts\foo.asi, whose base is 0x10000000 in the module list below.
    snap.dwEip = 0x1001297F;
    snap.dwEsp = 0x0019FE00;
    // Year, month, day, hour, minute and second, then whether the offset from UTC is known and the
    // offset in minutes: 60 is written as +01:00.
    snap.time = { 2026, 12, 30, 7, 5, 9, true, 60 };
    snap.bHaveUptime = true;
    snap.qwUptimeMs = 3723004;   // 1 h 2 min 3.004 s

    snap.host.bHaveExe = true;
    strcpy(snap.host.szExeName, "gta_sa.exe");
    snap.host.bHaveHeader = true;
    snap.host.dwImageSize = 0x01176000;
    snap.host.dwTimeStamp = 0x427C6F6B;   // 2005-05-07 07:34:03 UTC
    snap.host.bHaveVersion = true;
    const uint16_t awVersion[4] = { 1, 0, 0, 1 };
    memcpy(snap.host.awVersion, awVersion, sizeof awVersion);
    snap.host.site = SiteRecordOf(ORIGINAL_SITE_BYTES);

    snap.bHaveModules = true;
    snap.nModules = 3;
    // The entries are written in order of base, as the look-up of addresses expects them.
    snap.aModules[0] = Module(0x00400000, 0x01176000, "gta_sa.exe");
    snap.aModules[1] = Module(0x10000000, 0x00020000, "scripts\\foo.asi");
    snap.aModules[2] = Module(0x7B600000, 0x000C0000, "C:\\windows\\system32\\kernel32.dll");

    snap.bHaveStackLimits = true;
    // The base is the upper end, since the stack grows down. ESP lies between the limit and the
    // base.
    snap.dwStackBase = 0x001A0000;
    snap.dwStackLimit = 0x0019A000;
    // The two belong together: a scan that ran to the stack's base stopped at that address.
    snap.scanEnd = ScanEnd::STACK_BASE;
    snap.dwScanStop = 0x001A0000;
    snap.nFrames = 2;
    snap.aFrames[0] = { 0x0019FE0C, 0x00469FB7 };
    snap.aFrames[1] = { 0x0019FF70, 0x7B62D3A0 };
    snap.nStackWords = STACK_DUMP_WORDS;
    // Each word carries its own index, so a word printed in the wrong place shows at once. The
    // frames above are not taken from these words: at 0x0019FE0C the call stack lists 0x00469FB7,
    // while the dump prints A0000003.
    for (size_t i = 0; i < STACK_DUMP_WORDS; ++i)
        snap.adwStackWords[i] = 0xA0000000u + static_cast<uint32_t>(i);
    return pSnap;
}

std::string Compose(const CrashSnapshot& snap, size_t nSize = EXTENDED_REPORT_SIZE)
{
    std::unique_ptr<char[]> pszBuf(new char[nSize]);
    // With the buffer full of '#', the first zero byte found afterwards must come from
    // ComposeExtendedReport.
    memset(pszBuf.get(), '#', nSize);
    ComposeExtendedReport(pszBuf.get(), nSize, snap);
    // The search is bounded by the size. A search for the end without a bound could leave the
    // buffer if the terminator were missing.
    const void* pEnd = memchr(pszBuf.get(), '\0', nSize);
    if (pEnd == nullptr) {
        ADD_FAILURE() << "no terminator within " << nSize << " bytes";
        // The whole buffer is returned all the same, so the caller's comparison shows what was in
        // it.
        return std::string(pszBuf.get(), nSize);
    }
    return std::string(pszBuf.get(), static_cast<size_t>(static_cast<const char*>(pEnd) - pszBuf.get()));
}

bool Contains(const std::string& strText, const std::string& strPart)
{
    return strText.find(strPart) != std::string::npos;
}

// Every LF is the end of a CR LF, no CR stands alone and the text ends with a line end.
void ExpectCrLfLines(const std::string& strText)
{
    // Guards the next line: with fewer than two characters, size() - 2 would wrap to a huge
    // position. A failure here ends this function, not the test that called it.
    ASSERT_GE(strText.size(), 2u);
    EXPECT_EQ(strText.substr(strText.size() - 2), "\r\n");
    for (size_t i = 0; i < strText.size(); ++i) {
        if (strText[i] == '\n') {
            EXPECT_TRUE(i > 0 && strText[i - 1] == '\r') << "bare LF at " << i;
        }
        if (strText[i] == '\r') {
            EXPECT_TRUE(i + 1 < strText.size() && strText[i + 1] == '\n') << "bare CR at " << i;
        }
    }
}

TEST(ComposeExtendedReport, TypicalCrashInAPlugin)
{
    // The frames show how an offset is derived: 0x00469FB7 less the base 0x00400000 is 0x69FB7.
    // The dump has 16 rows of four words, 256 bytes, and its last row starts at 0x0019FEF0. A
    // change to a label or a column width in the report must be made here too.
    const std::string strExpected =
        "scmcrash " SCMCRASH_VERSION_TEXT ": extended report\r\n"
        "Crash time:       2026-12-30T07:05:09+01:00\r\n"
        "Process uptime:   1:02:03.004 (h:mm:ss)\r\n"
        "Fault address:    0x1001297F, scripts\\foo.asi+0x1297F\r\n"
        "\r\n"
        "Host build\r\n"
        "  Executable:     gta_sa.exe\r\n"
        "  Image size:     0x01176000\r\n"
        "  Time stamp:     0x427C6F6B (2005-05-07 07:34:03 UTC)\r\n"
        "  File version:   1.0.0.1\r\n"
        "  Script site:    66 FF 05 F4 47 A4 00, the original bytes: the expected build\r\n"
        "\r\n"
        "Call stack (likely return addresses, found by a scan of the stack; it may hold false frames)\r\n"
        "  Thread stack:   0x0019A000 to 0x001A0000, ESP 0x0019FE00\r\n"
        "  Stack       Value       Module+offset\r\n"
        "  0x0019FE0C  0x00469FB7  gta_sa.exe+0x69FB7\r\n"
        "  0x0019FF70  0x7B62D3A0  C:\\windows\\system32\\kernel32.dll+0x2D3A0\r\n"
        "  Scanned:        0x0019FE00 to the stack's base 0x001A0000, 2 frames\r\n"
        "\r\n"
        "Stack dump (256 bytes from ESP)\r\n"
        "  0x0019FE00: A0000000 A0000001 A0000002 A0000003\r\n"
        "  0x0019FE10: A0000004 A0000005 A0000006 A0000007\r\n"
        "  0x0019FE20: A0000008 A0000009 A000000A A000000B\r\n"
        "  0x0019FE30: A000000C A000000D A000000E A000000F\r\n"
        "  0x0019FE40: A0000010 A0000011 A0000012 A0000013\r\n"
        "  0x0019FE50: A0000014 A0000015 A0000016 A0000017\r\n"
        "  0x0019FE60: A0000018 A0000019 A000001A A000001B\r\n"
        "  0x0019FE70: A000001C A000001D A000001E A000001F\r\n"
        "  0x0019FE80: A0000020 A0000021 A0000022 A0000023\r\n"
        "  0x0019FE90: A0000024 A0000025 A0000026 A0000027\r\n"
        "  0x0019FEA0: A0000028 A0000029 A000002A A000002B\r\n"
        "  0x0019FEB0: A000002C A000002D A000002E A000002F\r\n"
        "  0x0019FEC0: A0000030 A0000031 A0000032 A0000033\r\n"
        "  0x0019FED0: A0000034 A0000035 A0000036 A0000037\r\n"
        "  0x0019FEE0: A0000038 A0000039 A000003A A000003B\r\n"
        "  0x0019FEF0: A000003C A000003D A000003E A000003F\r\n"
        "\r\n"
        "Modules (3, sorted by base)\r\n"
        "  Base        Size        Name\r\n"
        "  0x00400000  0x01176000  gta_sa.exe\r\n"
        "  0x10000000  0x00020000  scripts\\foo.asi\r\n"
        "  0x7B600000  0x000C0000  C:\\windows\\system32\\kernel32.dll\r\n";
    EXPECT_EQ(Compose(*TypicalSnapshot()), strExpected);
}

TEST(ComposeExtendedReport, EveryLineEndsInCrLf)
{
    std::unique_ptr<CrashSnapshot> pSnap = TypicalSnapshot();
    ExpectCrLfLines(Compose(*pSnap));
    pSnap->host.site.state = SiteState::OTHER;
    // Five words leave a dump row with a single word, followed by a line for the address that
    // could not be read. The other build adds a second line to the script site.
    pSnap->nStackWords = 5;
    ExpectCrLfLines(Compose(*pSnap));
}

struct TextCase {
    const char* szWhat;
    // A plain function pointer, so the table's lambdas must not capture anything.
    void (*pfnChange)(CrashSnapshot&);
    std::vector<std::string> vstrLines;   // each must appear as a whole line
    std::vector<std::string> vstrAbsent;  // none of these may appear anywhere
};

// A row changes what its case needs in a typical snapshot, so the lines it does not name keep
// their usual text. Where numbers are derived: -(3 * 60 + 30) minutes is -03:30, with the minutes
// not negative again; ten modules are the three listed and seven skipped; six dump words of four
// bytes put the unreadable address at 0x0019FE18; and 0x0029FE00 less 0x0019FE00 is 0x100000, the
// bound of 1024 KiB.
const TextCase g_textCases[] = {
    { "fault at address 0",
      [](CrashSnapshot& s) { s.dwEip = 0; },
      { "Fault address:    0x00000000, no module" }, {} },
    { "fault in the heap, between modules",
      [](CrashSnapshot& s) { s.dwEip = 0x02345678; },
      { "Fault address:    0x02345678, no module" }, {} },
    { "fault in the host",
      [](CrashSnapshot& s) { s.dwEip = 0x00571B73; },
      { "Fault address:    0x00571B73, gta_sa.exe+0x171B73" }, {} },
    { "no module list",
      [](CrashSnapshot& s) { s.bHaveModules = false; s.nModules = 0; s.nFrames = 0; },
      { "Fault address:    0x1001297F, module unknown (no module list)",
        "Modules: the loader's module list could not be read" },
      { "Base        Size", "Stack       Value" } },
    { "module list cut by an unreadable link",
      [](CrashSnapshot& s) { s.bModulesCut = true; },
      { "  (the loader's list could not be read beyond this point)" }, {} },
    { "more modules than room",
      [](CrashSnapshot& s) { s.nModulesSkipped = 7; },
      { "Modules (10, sorted by base)", "  (7 more modules: no room to list them)" }, {} },
    { "no uptime",
      [](CrashSnapshot& s) { s.bHaveUptime = false; },
      { "Process uptime:   could not be obtained" }, {} },
    { "time without its offset from UTC",
      [](CrashSnapshot& s) { s.time.bHaveOffset = false; },
      { "Crash time:       2026-12-30T07:05:09 (local, offset from UTC unknown)" }, {} },
    { "west of UTC, by a part of an hour",
      [](CrashSnapshot& s) { s.time.nOffsetMinutes = -(3 * 60 + 30); },
      { "Crash time:       2026-12-30T07:05:09-03:30" }, {} },
    { "exactly UTC",
      [](CrashSnapshot& s) { s.time.nOffsetMinutes = 0; },
      { "Crash time:       2026-12-30T07:05:09+00:00" }, {} },
    { "long uptime",
      [](CrashSnapshot& s) { s.qwUptimeMs = 100ull * 3600 * 1000 + 999; },
      { "Process uptime:   100:00:00.999 (h:mm:ss)" }, {} },
    { "another build",
      [](CrashSnapshot& s) {
          // The report must print these bytes as found, before it says that they are not the
          // original ones.
          const uint8_t abOther[SITE_BYTE_COUNT] = { 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0xC3 };
          s.host.site = SiteRecordOf(abOther);
      },
      { "  Script site:    90 90 90 90 90 90 C3, not the original bytes: another build",
        "                  (the known crash sites and the opcode record may not apply)" },
      { "expected build" } },
    { "site not writable at start-up",
      [](CrashSnapshot& s) { s.host.site = {}; },
      { "  Script site:    not patched: not code of the executable, or not writable at start-up; not the expected build" },
      { ": the expected build", "another build" } },
    { "no version resource",
      [](CrashSnapshot& s) { s.host.bHaveVersion = false; },
      { "  File version:   none in the executable" }, {} },
    { "header unreadable",
      [](CrashSnapshot& s) { s.host.bHaveHeader = false; },
      { "  Image header:   could not be read" }, { "Image size", "Time stamp" } },
    { "time stamp at the epoch and at a leap day",
      [](CrashSnapshot& s) { s.host.dwTimeStamp = 951782400 + 86399; },   // 2000-02-29 23:59:59
      { "  Time stamp:     0x38BC5D7F (2000-02-29 23:59:59 UTC)" }, {} },
    { "highest time stamp",
      [](CrashSnapshot& s) { s.host.dwTimeStamp = 0xFFFFFFFF; },
      { "  Time stamp:     0xFFFFFFFF (2106-02-07 06:28:15 UTC)" }, {} },
    { "executable not found",
      [](CrashSnapshot& s) { s.host.bHaveExe = false; },
      { "  Executable:     could not be found in the module list" }, { "Image size", "File version" } },
    { "stack limits unreadable",
      [](CrashSnapshot& s) { s.bHaveStackLimits = false; },
      { "  Thread stack:   its limits could not be read, ESP 0x0019FE00" }, {} },
    { "ESP outside the thread's stack",
      [](CrashSnapshot& s) { s.dwEsp = 0x00300000; },
      { "  Thread stack:   0x0019A000 to 0x001A0000, ESP 0x00300000, outside the stack" }, {} },
    { "ESP unreadable",
      [](CrashSnapshot& s) {
          // Four fields change together, because a stack that cannot be read at ESP has neither a
          // scan, nor frames, nor words. The headings stay, and the dump names ESP itself as the
          // address that failed.
          s.dwEsp = 0x00000010;
          s.scanEnd = ScanEnd::NOT_RUN;
          s.nFrames = 0;
          s.nStackWords = 0;
      },
      { "  Not scanned:    the stack at ESP could not be read", "Stack dump (256 bytes from ESP)",
        "  0x00000010: could not be read" },
      { "Stack       Value", "  0x00000010: 0" } },
    { "stack dump cut by an unreadable page",
      [](CrashSnapshot& s) { s.nStackWords = 6; },
      { "  0x0019FE00: A0000000 A0000001 A0000002 A0000003", "  0x0019FE10: A0000004 A0000005",
        "  0x0019FE18: could not be read" },
      { "A0000006" } },
    { "scan stopped by an unreadable page",
      [](CrashSnapshot& s) { s.scanEnd = ScanEnd::UNREADABLE; s.dwScanStop = 0x0019F000; },
      { "  Scanned:        0x0019FE00 to 0x0019F000, 2 frames; the stack beyond could not be read" }, {} },
    { "scan stopped at the frame limit",
      [](CrashSnapshot& s) { s.scanEnd = ScanEnd::FRAME_LIMIT; s.dwScanStop = 0x0019FF74; },
      { "  Scanned:        0x0019FE00 to 0x0019FF74, stopped at the limit of 2 frames" }, {} },
    { "scan stopped at its bound of bytes",
      [](CrashSnapshot& s) { s.scanEnd = ScanEnd::SIZE_LIMIT; s.dwScanStop = 0x0029FE00; },
      { "  Scanned:        0x0019FE00 to 0x0029FE00, 2 frames; stopped at the scan's bound of 1024 KiB" }, {} },
    { "one frame found",
      [](CrashSnapshot& s) { s.nFrames = 1; },
      { "  Scanned:        0x0019FE00 to the stack's base 0x001A0000, 1 frame" }, {} },
    { "no frame found",
      [](CrashSnapshot& s) { s.nFrames = 0; },
      { "  Scanned:        0x0019FE00 to the stack's base 0x001A0000, 0 frames" }, { "Stack       Value" } },
};

std::vector<std::string> LinesOf(const std::string& strText)
{
    std::vector<std::string> vstrLines;
    size_t nStart = 0;
    // Steps over both characters of the line end. Empty lines are kept as empty strings, and text
    // after the last CR LF is dropped; ExpectCrLfLines catches that case.
    for (size_t nEnd; (nEnd = strText.find("\r\n", nStart)) != std::string::npos; nStart = nEnd + 2)
        vstrLines.push_back(strText.substr(nStart, nEnd - nStart));
    return vstrLines;
}

TEST(ComposeExtendedReport, SaysWhatCouldNotBeObtainedAndGoesOn)
{
    for (const TextCase& c : g_textCases) {
        // A fresh snapshot for each row, so one row's change cannot reach the next.
        std::unique_ptr<CrashSnapshot> pSnap = TypicalSnapshot();
        c.pfnChange(*pSnap);
        const std::string strText = Compose(*pSnap);
        const std::vector<std::string> vstrLines = LinesOf(strText);
        // Compared as whole lines, so extra words before or after the expected text count as a
        // failure.
        for (const std::string& strLine : c.vstrLines)
            EXPECT_NE(std::find(vstrLines.begin(), vstrLines.end(), strLine), vstrLines.end())
                << c.szWhat << ": no line \"" << strLine << "\" in\n" << strText;
        // Searched as a part of the whole text, so a few words are enough to rule out a line in
        // whatever form.
        for (const std::string& strPart : c.vstrAbsent)
            EXPECT_FALSE(Contains(strText, strPart)) << c.szWhat << ": \"" << strPart << "\" in\n" << strText;
        // Every part is still there, in its order.
        const size_t nHost = strText.find("\r\nHost build\r\n");
        const size_t nStack = strText.find("\r\nCall stack (");
        const size_t nDump = strText.find("\r\nStack dump (");
        // No bracket here, unlike the headings above: without a module list this part reads
        // "Modules: " and a reason.
        const size_t nModules = strText.find("\r\nModules");
        // A heading that is missing gives npos, the largest value. The rising order, with the last
        // position not npos, therefore proves that the four were found.
        EXPECT_TRUE(nHost < nStack && nStack < nDump && nDump < nModules && nModules != std::string::npos) << c.szWhat;
        ExpectCrLfLines(strText);
    }
}

// The fullest section: every module slot taken by a long path, every frame, the whole dump.
std::unique_ptr<CrashSnapshot> FullSnapshot()
{
    std::unique_ptr<CrashSnapshot> pSnap = TypicalSnapshot();
    // Replaces the three modules of the typical snapshot; its stack dump is already the full 256
    // bytes.
    pSnap->nModules = MAX_MODULES;
    for (size_t i = 0; i < MAX_MODULES; ++i) {
        // The modules follow one another without gaps, in order of base, and the empty name leaves
        // szName zeroed.
        pSnap->aModules[i] = Module(0x10000000 + static_cast<uint32_t>(i) * 0x10000, 0x10000, "");
        // Fills the name up to its last byte, which stays zero from Module and ends the string.
        memset(pSnap->aModules[i].szName, 'n', MODULE_NAME_SIZE - 1);
    }
    pSnap->nFrames = MAX_STACK_FRAMES;
    // The values start five bytes into the first module and rise by one, so the frame lines carry
    // a name of full length as well.
    for (size_t i = 0; i < MAX_STACK_FRAMES; ++i)
        pSnap->aFrames[i] = { 0x0019FE00 + static_cast<uint32_t>(i) * 4, 0x10000005 + static_cast<uint32_t>(i) };
    return pSnap;
}

TEST(ComposeExtendedReport, AFullSectionEndsWithTheCutNoteInsideItsBuffer)
{
    // The smallest size that is allowed and the usual one: the section must be too long for
    // either.
    for (size_t nSize : { MIN_EXTENDED_REPORT_SIZE, EXTENDED_REPORT_SIZE }) {
        const std::string strText = Compose(*FullSnapshot(), nSize);
        // Strictly less, as the terminator needs a byte of the buffer too.
        EXPECT_LT(strText.size(), nSize);
        // The cut comes at the first line without room, and a line is long here, so some space may
        // stay unused, but not 600 bytes or more.
        EXPECT_GT(strText.size(), nSize - 600) << "the buffer was not used to its end";
        const std::string strNote = "(the section ends here: its buffer is full)\r\n";
        ASSERT_GE(strText.size(), strNote.size());
        EXPECT_EQ(strText.substr(strText.size() - strNote.size()), strNote) << nSize;
        // The first place where the note is found must also be its place at the end, so it was
        // written once.
        EXPECT_EQ(strText.find(strNote), strText.size() - strNote.size());
        ExpectCrLfLines(strText);
        // Only whole lines land before the note.
        const std::vector<std::string> vstrLines = LinesOf(strText);
        ASSERT_GE(vstrLines.size(), 2u);
        // The last element is the note, so the one before it is the last line of content.
        const std::string& strLast = vstrLines[vstrLines.size() - 2];
        // Two addresses and their spaces take 26 characters before the name: 2 + 10 + 2 + 10 + 2.
        // More than 200 characters after them show that the long name was not broken off early.
        EXPECT_TRUE(strLast.rfind("  0x", 0) == 0 && strLast.size() > 26 + 200) << strLast;
    }
}

TEST(ComposeExtendedReport, ATypicalSectionIsNotCut)
{
    // The smallest size must hold a typical section in full, and the size of the buffer must not
    // change a character of it.
    const std::string strText = Compose(*TypicalSnapshot(), MIN_EXTENDED_REPORT_SIZE);
    EXPECT_FALSE(Contains(strText, "its buffer is full"));
    EXPECT_EQ(strText, Compose(*TypicalSnapshot()));
}

TEST(ComposeExtendedReport, ReplacesWhatTheBufferHeld)
{
    // Compose writes from the buffer's first byte: a second, shorter section leaves nothing of the first.
    std::unique_ptr<char[]> pszBuf(new char[EXTENDED_REPORT_SIZE]);
    ComposeExtendedReport(pszBuf.get(), EXTENDED_REPORT_SIZE, *FullSnapshot());
    std::unique_ptr<CrashSnapshot> pSnap = TypicalSnapshot();
    // The same buffer again, now with a section far shorter than the one it holds.
    ComposeExtendedReport(pszBuf.get(), EXTENDED_REPORT_SIZE, *pSnap);
    // Reading stops at the first terminator, so the second call must write its own right after its
    // last line.
    EXPECT_EQ(std::string(pszBuf.get()), Compose(*pSnap));
}

} // namespace
