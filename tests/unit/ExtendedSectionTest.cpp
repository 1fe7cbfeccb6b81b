// The extended section: the separator after the report, and the section's text,
// written out whole where it matters.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/ExtendedSection.h"
#include "TestBuffers.h"
#include "TestSnapshots.h"

namespace {

// Checks the text that follows a crash report: the separator, the join into one buffer, and the
// extended section composed from a CrashSnapshot. Most tests start from TypicalSnapshot, a
// complete made-up crash, change a few fields and pass it to Compose, which runs
// ComposeExtendedSection on a pre-filled buffer and returns the text. One test compares the whole
// text; the table-driven one looks for single lines and for text that must be absent. FullSnapshot
// overfills the section to show how it is cut. Since the whole-text test depends on the values in
// TypicalSnapshot, a change there also has to be made in its expected text.
TEST(SectionSeparator, OneEmptyLineAfterTheReportsLastLine)
{
    EXPECT_STREQ(SectionSeparator("Last Opcode: 0001 in thread 'main' (0xA8B5C0)\r\n"), "\r\n");
    EXPECT_STREQ(SectionSeparator("Opcode Param Dump\r\n4 105 2488.5 -1666.75 13.25"), "\r\n\r\n");
    // Only a complete CR LF counts as an ended line. A bare LF, a lone CR and an empty report get
    // the same two line ends as a report that stops in the middle of a line.
    EXPECT_STREQ(SectionSeparator("a bare LF\n"), "\r\n\r\n");
    EXPECT_STREQ(SectionSeparator("\r"), "\r\n\r\n");
    EXPECT_STREQ(SectionSeparator(""), "\r\n\r\n");
}

// A crash in a plugin below the game folder, called from the host, on a readable stack.
std::unique_ptr<CrashSnapshot> TypicalSnapshot()
{
    std::unique_ptr<CrashSnapshot> pSnap(new CrashSnapshot());
    CrashSnapshot& snap = *pSnap;
    snap.registers.general.dwEip = 0x1001297F;
    snap.registers.general.dwEsp = 0x0019FE00;
    // The last two values say that the offset from UTC is known and that it is 60 minutes, which
    // the section prints as +01:00.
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
    // Three pairs, each a flag for a word that could be read and the word itself. The middle pair
    // is the one that holds the v1.0 value.
    snap.host.words = { true, 0x00851234, true, BUILD_VALUE_V10_US, true, 0 };
    // One field is the build found at the crash, the other the build found at load. They must
    // agree here, or the section adds a line saying that the word named another build at load.
    snap.host.build = snap.host.site.watch.loadBuild = GameBuild::V10_US;
    PutOwnSite(snap);

    snap.bHaveModules = true;
    snap.nModules = 3;
    // The modules stand in ascending order of base without overlap. The gap from 0x01576000, where
    // the host ends, to 0x10000000 is what the table below uses for addresses that belong to no
    // module.
    snap.aModules[0] = Module(0x00400000, 0x01176000, "gta_sa.exe");
    snap.aModules[1] = Module(0x10000000, 0x00020000, "scripts\\foo.asi");
    snap.aModules[2] = Module(0x7B600000, 0x000C0000, "C:\\windows\\system32\\kernel32.dll");

    snap.bHaveStackLimits = true;
    snap.dwStackBase = 0x001A0000;
    snap.dwStackLimit = 0x0019A000;
    snap.scanEnd = ScanEnd::STACK_BASE;
    // The stop address has to match the reason for the end: for STACK_BASE it equals dwStackBase.
    snap.dwScanStop = 0x001A0000;
    snap.nFrames = 2;
    // Frames and dumped words are separate fields and are printed as given. The dump shows
    // A0000003 at 0x0019FE0C, while the frame at that same address holds 0x00469FB7.
    snap.aFrames[0] = { 0x0019FE0C, 0x00469FB7 };
    snap.aFrames[1] = { 0x0019FF70, 0x7B62D3A0 };
    snap.nStackWords = STACK_DUMP_WORDS;
    // Each word carries its own index, so a misplaced one shows at once: the row at 0x0019FE10
    // must begin with word 4, A0000004. The values lie above all three modules, so none of them
    // gets a name after the dump.
    for (size_t i = 0; i < STACK_DUMP_WORDS; ++i)
        snap.adwStackWords[i] = 0xA0000000u + static_cast<uint32_t>(i);

    // A read through a null pointer, with the x87 and SSE state in the context.
    snap.dwImageBase = 0x00400000;
    // The folder has a capital W here and a small one in the path of kernel32.dll above, and the
    // expected list still gives that module the kind "system".
    strcpy(snap.szWindowsFolder, "C:\\Windows");
    // For an access violation the first parameter is the kind of access, 0 for a read, and the
    // second is the address. Address 0x10 is not zero itself, yet it is so low that the section
    // calls it a null pointer.
    snap.exception = { true, 0xC0000005, 2, { 0, 0x00000010 }, ThrowType::NOT_CXX, "" };
    // This assignment replaces the whole struct, so EIP and ESP are given again with the values
    // set at the top. A register left out of the list would lose what it held before.
    snap.registers.general = { .dwEip = 0x1001297F, .dwEax = 0x00000010, .dwEbx = 0x00B6F980, .dwEcx = 0x10005000,
                                 .dwEdx = 0x00000000, .dwEsi = 0x00000001, .dwEdi = 0x00000002, .dwEbp = 0x0019FF00,
                                 .dwEsp = 0x0019FE00 };
    // 0x10000 is RF, 0x200 is IF, 0x40 is ZF and 0x4 is PF. The remaining 0x2 is the reserved bit
    // that is always set, and the section does not name it.
    snap.registers.dwEflags = 0x00010246;
    // The order is CS, DS, ES, FS, GS, SS, as the expected Segments line prints them. The copy
    // goes by position, so swapping two entries would put a selector under the wrong name.
    const uint16_t awSegments[] = { 0x0023, 0x002B, 0x002B, 0x0053, 0x002B, 0x002B };
    memcpy(snap.registers.awSegments, awSegments, sizeof awSegments);
    snap.registers.bHaveX87 = true;
    snap.registers.x87.wControl = 0x027F;
    // TOP is in bits 11 to 13, and 0x3800 >> 11 is 7. So ST0 is R7, and ST1 wraps round to R0,
    // which the tag word marks as empty.
    snap.registers.x87.wStatus = 0x3800;
    snap.registers.x87.wTag = 0x3FFF;   // R7, which is ST0 with TOP 7, valid
    // The 80-bit x87 format, low byte first. The exponent word 0x3FFF stands for 2 to the power 0,
    // and the significand's top byte 0xC0 is binary 1.1, which makes 1.5.
    const uint8_t abOneAndAHalf[10] = { 0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x3F };
    memcpy(snap.registers.x87.abStack[0], abOneAndAHalf, sizeof abOneAndAHalf);
    snap.registers.bHaveMxcsr = true;
    snap.registers.dwMxcsr = 0x00001F80;
    for (size_t i = 0; i < CODE_BYTES; ++i) {
        snap.code.abBytes[i] = static_cast<uint8_t>(0x80 + i);
        snap.code.abReadable[i] = i < CODE_BYTES - 2;
    }

    // The frame after the script-command site: scmcrash's own patch there.
    snap.patched.exeFile = ExeFile::COMPARED;
    snap.patched.nChecks = 1;
    PatchCheck& check = snap.patched.aChecks[0];
    // The compared window starts at 0x00469FA7, 16 bytes before the return address, and is 32
    // bytes long. The numbers 9 and 15 are the first and last differing offsets, both included:
    // 0x00469FA7 + 9 is 0x00469FB0 and + 15 is 0x00469FB6, the range in the expected text.
    check = { 0x00469FB7, false, PatchState::DIFFERS, 0x00469FA7, 32, 9, 15, {}, {}, {} };
    const uint8_t abPatch[SITE_BYTE_COUNT] = { 0xB8, 0x00, 0x10, 0x80, 0x62, 0xFF, 0xD0 };
    // Both copies get the same filler, so memory and file can differ only in the bytes of the site
    // written at offset 9. The fill must come after the assignment above, whose empty braces clear
    // the arrays.
    memset(check.abMemory, 0xCC, sizeof check.abMemory);
    memset(check.abFile, 0xCC, sizeof check.abFile);
    memcpy(check.abMemory + 9, abPatch, SITE_BYTE_COUNT);
    memcpy(check.abFile + 9, ORIGINAL_SITE_BYTES, SITE_BYTE_COUNT);

    // The total of 0x7FFE0000 bytes is 2047.875 MiB and is expected as 2047.8, so the section cuts
    // the figure to one decimal and does not round it.
    snap.memory = { true, false, 0x7FFE0000, 0x40000000, 0x20000000, 0x30000000, 0x08000000 };
    return pSnap;
}

// Returns the composed section as a string, and fails the running test if the composer left no
// terminator inside the nSize bytes it was given.
std::string Compose(const CrashSnapshot& snap, size_t nSize = EXTENDED_SECTION_SIZE)
{
    std::unique_ptr<char[]> pszBuf(new char[nSize]);
    // The filler holds no zero byte, so a terminator found later must have been written by the
    // composer.
    memset(pszBuf.get(), '#', nSize);
    ComposeExtendedSection(pszBuf.get(), nSize, snap);
    // The search is limited to nSize, so a missing terminator is reported instead of being read
    // past the end of the block.
    const void* pEnd = memchr(pszBuf.get(), '\0', nSize);
    if (pEnd == nullptr) {
        // The fatal gtest macros return without a value and cannot be used in a function that
        // returns a string, so the failure is recorded and the whole buffer goes back for the
        // message.
        ADD_FAILURE() << "no terminator within " << nSize << " bytes";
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
    // With fewer than two characters the subtraction below would wrap and substr would throw. The
    // assertion leaves only this function; the calling test goes on.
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

// The dump's comment holds what errordump.txt holds: the report, the separator, the section.
TEST(JoinReportFileText, ReportSeparatorSectionAndCutToTheBuffer)
{
    // nSize counts the terminator, so at most nSize - 1 characters of the joined text fit.
    struct JoinCase {
        const char* szReport;
        size_t      nSize;
        const char* szExpected;
    };
    // The third case cuts inside the separator: the report has 20 characters and 23 fit, which
    // leaves room for three of the separator's four and ends on a lone CR. The join thus cuts at
    // any character, while the section itself ends on a whole line. With a size of 1 only the
    // terminator fits.
    const JoinCase cases[] = {
        { "Last Opcode: 0001\r\n", 64, "Last Opcode: 0001\r\n\r\nscmcrash\r\n" },
        { "Opcode Param Dump\r\n7", 64, "Opcode Param Dump\r\n7\r\n\r\nscmcrash\r\n" },
        { "Opcode Param Dump\r\n7", 24, "Opcode Param Dump\r\n7\r\n\r" },
        { "", 1, "" },
    };
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(c.szExpected);
        std::unique_ptr<char[]> pszBuf = DirtyBlock(c.nSize);
        JoinReportFileText(pszBuf.get(), c.nSize, c.szReport, "scmcrash\r\n");
        EXPECT_EQ(TextIn(pszBuf.get(), c.nSize), c.szExpected);
    }
}

TEST(ComposeExtendedSection, TypicalCrashInAPlugin)
{
    // The snapshot sets no script history and no readable script list, so those parts appear with
    // their reason instead of being dropped. Of the general registers only EBX, ECX and EIP get a
    // line: EBX is 0x00400000 + 0x76F980 and so lies in the host, while small values such as EAX
    // and the stack addresses in EBP and ESP are left out.
    const std::string strExpected =
        "scmcrash " SCMCRASH_VERSION_TEXT ": extended report\r\n"
        "Likely culprit:   scripts\\foo.asi (plugin): the fault is in its code\r\n"
        "Script command:   none ran through the hook before the crash\r\n"
        "Advice:           update or remove scripts\\foo.asi first, and send this file to its author\r\n"
        "Crash time:       2026-12-30T07:05:09+01:00\r\n"
        "Process uptime:   1:02:03.004 (h:mm:ss)\r\n"
        "Watcher:          not running (not started yet)\r\n"
        "Fault address:    0x1001297F, scripts\\foo.asi+0x1297F\r\n"
        "\r\n"
        "Exception\r\n"
        "  Code:           0xC0000005, access violation: a bad or stale pointer\r\n"
        "  Access:         reading 0x00000010, a null pointer\r\n"
        "\r\n"
        "Host build\r\n"
        "  Executable:     gta_sa.exe\r\n"
        "  Image size:     0x01176000\r\n"
        "  Time stamp:     0x427C6F6B (2005-05-07 07:34:03 UTC)\r\n"
        "  File version:   1.0.0.1\r\n"
        "  Game build:     v1.0 US (0x008339CA at 0x008A4004), the build scmcrash is made for\r\n"
        "  Script site:    B8 00 10 80 62 FF D0, scmcrash's hook\r\n"
        "\r\n"
        "Script engine (offsets in hex and in decimal, as the script editor shows them; main.scm+: from the file's start; "
        "mission+: from the mission's start, jumps negated; script.img 'name'+: from its start)\r\n"
        "\r\n"
        "Script command history: empty (no script command ran through the hook)\r\n"
        "\r\n"
        "Thread of the last command: none (no script command ran through the hook)\r\n"
        "\r\n"
        "Running scripts: the list's start at 0x00A8B42C could not be read\r\n"
        "\r\n"
        "Call stack (likely return addresses, found by a scan of the stack; it may hold false frames)\r\n"
        "  Thread stack:   0x0019A000 to 0x001A0000, ESP 0x0019FE00\r\n"
        "  Stack       Value       Module+offset\r\n"
        "  0x0019FE0C  0x00469FB7  gta_sa.exe+0x69FB7 CRunningScript::Process+0xB7\r\n"
        "  0x0019FF70  0x7B62D3A0  C:\\windows\\system32\\kernel32.dll+0x2D3A0\r\n"
        "  Scanned:        0x0019FE00 to the stack's base 0x001A0000, 2 frames\r\n"
        "\r\n"
        "Patched host code (against the executable's file)\r\n"
        "  0x00469FB7  frame: patched, CRunningScript::Process+0xB7\r\n"
        "    0x00469FB0 to 0x00469FB6 differ from the file\r\n"
        "    scmcrash's own patch of the script site\r\n"
        "\r\n"
        "Registers, annotated\r\n"
        "  EBX:            0x00B6F980, TheCamera+0x958; gta_sa.exe+0x76F980\r\n"
        "  ECX:            0x10005000, scripts\\foo.asi+0x5000\r\n"
        "  EIP:            0x1001297F, scripts\\foo.asi+0x1297F\r\n"
        "  EFLAGS:         0x00010246 (PF ZF IF RF)\r\n"
        "  Segments:       CS 0023 DS 002B ES 002B FS 0053 GS 002B SS 002B\r\n"
        "  x87:            control 027F, status 3800 (top 7), tag 3FFF\r\n"
        "  ST0:            1.5\r\n"
        "  ST1:            empty\r\n"
        "  ST2:            empty\r\n"
        "  ST3:            empty\r\n"
        "  ST4:            empty\r\n"
        "  ST5:            empty\r\n"
        "  ST6:            empty\r\n"
        "  ST7:            empty\r\n"
        "  MXCSR:          0x00001F80\r\n"
        "\r\n"
        "Code around EIP (16 bytes before and after, [the byte at EIP], ?? unreadable)\r\n"
        "  0x1001296F: 80 81 82 83 84 85 86 87 88 89 8A 8B 8C 8D 8E 8F [90] 91 92 93 94 95 96 97 98 99 9A 9B 9C 9D 9E ?? ??\r\n"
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
        "Memory\r\n"
        "  Address space:  1024.0 MiB free of 2047.8 MiB\r\n"
        "  Largest free:   512.0 MiB at 0x30000000\r\n"
        "  Private bytes:  128.0 MiB\r\n"
        "  Large address:  not aware: 2 GiB at most\r\n"
        "\r\n"
        "Modules (3, sorted by base)\r\n"
        "  Base        Size        Kind    Name\r\n"
        "  0x00400000  0x01176000  host    gta_sa.exe\r\n"
        "  0x10000000  0x00020000  plugin  scripts\\foo.asi\r\n"
        "  0x7B600000  0x000C0000  system  C:\\windows\\system32\\kernel32.dll\r\n";
    EXPECT_EQ(Compose(*TypicalSnapshot()), strExpected);
}

TEST(ComposeExtendedSection, EveryLineEndsInCrLf)
{
    std::unique_ptr<CrashSnapshot> pSnap = TypicalSnapshot();
    ExpectCrLfLines(Compose(*pSnap));
    pSnap->host.site.state = SiteState::UNKNOWN;
    // Five words end the dump one word into its second row, so the short row and the line for the
    // unreadable rest are checked for their line ends too.
    pSnap->nStackWords = 5;
    ExpectCrLfLines(Compose(*pSnap));
}

// One change to the typical snapshot and what the text must then say. An expected line is given
// without its CR LF and must match from start to end, while an absent string is searched for
// anywhere, even inside a longer line.
struct TextCase {
    const char* szWhat;
    // A plain function pointer, so the lambdas in the table cannot capture anything; all they work
    // on is the snapshot passed in.
    void (*pfnChange)(CrashSnapshot&);
    std::vector<std::string> vstrLines;   // each must appear as a whole line
    std::vector<std::string> vstrAbsent;  // none of these may appear anywhere
};

// The composer prints what the fields say and does not work them out again: setting only the build
// to STEAM yields 0x008A5B0C, a value that none of the snapshot's words holds. Other expected
// numbers follow from the fields: 3 modules listed and 7 skipped make 10, -210 minutes become
// -03:30, and 0x0029FE00 - 0x0019FE00 is 0x100000 bytes, the bound of 1024 KiB.
const TextCase g_textCases[] = {
    { "fault at address 0",
      [](CrashSnapshot& s) { s.registers.general.dwEip = 0; },
      { "Fault address:    0x00000000, no module" }, {} },
    { "fault in the heap, between modules",
      [](CrashSnapshot& s) { s.registers.general.dwEip = 0x02345678; },
      { "Fault address:    0x02345678, no module" }, {} },
    { "fault where a DLL lay that was unloaded before the crash",
      [](CrashSnapshot& s) {
          // The range runs from 0x02340000 to 0x0234FFFF, so the fault address lies 0x5678 into
          // it.
          s.unloaded.aModules[0] = { 0x02340000, 0x10000, 5, "unloader.asi" };
          s.unloaded.nModules = 1;
          // No loaded module covers this address. The case above uses the same one and expects "no
          // module", so the name can come only from the list of unloaded modules.
          s.registers.general.dwEip = 0x02345678;
      },
      { "Fault address:    0x02345678, unloader.asi+0x5678, unloaded before the crash (it lay at 0x02340000, 0x10000 "
        "bytes)",
        "Likely culprit:   code of unloader.asi, which was unloaded: a mod that unloads while its thread or a hook still "
        "runs" },
      { "no module" } },
    { "fault in the host",
      [](CrashSnapshot& s) { s.registers.general.dwEip = 0x00571B73; },
      { "Fault address:    0x00571B73, gta_sa.exe+0x171B73 CEntity::RegisterReference+0x3" }, {} },
    { "fault in the host of another build: no name from the table",
      [](CrashSnapshot& s) { s.registers.general.dwEip = 0x00571B73; s.host.build = GameBuild::STEAM; },
      { "Fault address:    0x00571B73, gta_sa.exe+0x171B73" }, { "CEntity::" } },
    { "no module list",
      [](CrashSnapshot& s) { s.bHaveModules = false; s.nModules = 0; s.nFrames = 0; },
      { "Fault address:    0x1001297F, module unknown (no module list)",
        "Modules: the loader's module list could not be read" },
      { "Base        Size", "Stack       Value" } },
    { "module list cut by an unreadable link",
      [](CrashSnapshot& s) { s.bModulesCut = true; },
      { "  (the loader's list could not be read beyond this point)" }, {} },
    { "module list that loops",
      [](CrashSnapshot& s) { s.bModulesLoop = true; },
      { "Modules (3, sorted by base)", "  (the loader's list loops back to a module listed above; walked no further)" },
      {} },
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
    { "watcher running",
      [](CrashSnapshot& s) { s.watcher = { WatcherStart::RUNNING, 312, 0, false }; },
      { "Watcher:          running as process 312 beside the game" }, {} },
    { "watcher ended by another program",
      [](CrashSnapshot& s) { s.watcher = { WatcherStart::RUNNING, 312, 0, true }; },
      { "Watcher:          not running (process 312 was ended by another program)" }, {} },
    { "watcher without shared memory",
      [](CrashSnapshot& s) { s.watcher = { WatcherStart::NO_RECORD, 0, 8, false }; },
      { "Watcher:          not running (no shared memory for its record: error 8)" }, {} },
    { "watcher whose program could not start",
      [](CrashSnapshot& s) { s.watcher = { WatcherStart::NO_PROGRAM, 0, 2, false }; },
      { "Watcher:          not running (rundll32.exe could not be started: error 2)" }, {} },
    { "long uptime",
      [](CrashSnapshot& s) { s.qwUptimeMs = 100ull * 3600 * 1000 + 999; },
      { "Process uptime:   100:00:00.999 (h:mm:ss)" }, {} },
    { "another build's bytes at the site, found so at load",
      [](CrashSnapshot& s) {
          const uint8_t abOther[SITE_BYTE_COUNT] = { 0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x08, 0x90 };
          // State at load, kept state and held flag must tell one story, since the line "found so
          // at load: nothing written" depends on what was seen then and not only on the bytes
          // there now.
          s.host.site.watch.loadState = s.host.site.watch.keptState = SiteState::UNKNOWN;
          s.host.site.watch.bHeld = false;
          s.host.words.dwV10 = BUILD_VALUE_V10_EU;
          s.host.build = GameBuild::V10_EU;
          PutSite(s, abOther);
      },
      { "  Game build:     v1.0 EU (0x00833A0A at 0x008A4004); scmcrash is made for v1.0 US: the script part is left out",
        "  Script site:    55 8B EC 83 EC 08 90, unknown bytes (another build, or a hook of a form scmcrash does not know): left alone",
        "                  found so at load: nothing written, no command recorded",
        "Script engine: skipped: not the game's build whose script-engine addresses scmcrash knows (see Game build)" },
      { "Script engine (", "call or jump", "has not run" } },
    { "site not code of the executable",
      [](CrashSnapshot& s) { s.host.site = {}; },
      { "  Script site:    not code of the executable at load, or unreadable: left untouched" }, { "unknown bytes" } },
    { "v1.01 EU, told by its own word first",
      [](CrashSnapshot& s) { s.host.build = GameBuild::V101_EU; },
      { "  Game build:     v1.01 EU (0x008523A0 at 0x008A6168); scmcrash is made for v1.0 US: the script part is left out" },
      { "Script engine (" } },
    { "Steam",
      [](CrashSnapshot& s) { s.host.build = GameBuild::STEAM; },
      { "  Game build:     Steam (0x008A5B0C at 0x00913000); scmcrash is made for v1.0 US: the script part is left out" },
      {} },
    { "no build's word",
      [](CrashSnapshot& s) { s.host.words.dwV10 = 0x12345678; s.host.build = GameBuild::UNKNOWN; },
      { "  Game build:     not known: 0x12345678 at 0x008A4004, no build's word; scmcrash is made for v1.0 US" },
      { "Script engine (" } },
    { "the word named another build at load than at the crash",
      [](CrashSnapshot& s) { s.host.site.watch.loadBuild = GameBuild::V10_EU; },
      { "  Game build:     v1.0 US (0x008339CA at 0x008A4004), the build scmcrash is made for",
        "                  at load the word named v1.0 EU" },
      {} },
    { "no word readable",
      [](CrashSnapshot& s) { s.host.words = {}; s.host.build = GameBuild::NOT_READ; },
      { "  Game build:     not known: the words that tell the builds apart could not be read" },
      { "Script engine (" } },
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
      [](CrashSnapshot& s) { s.registers.general.dwEsp = 0x00300000; },
      { "  Thread stack:   0x0019A000 to 0x001A0000, ESP 0x00300000, outside the stack" }, {} },
    { "ESP unreadable",
      [](CrashSnapshot& s) {
          // An unreadable stack has to be described in all four fields. A frame or word count left
          // over from the typical snapshot would be printed beside the message that nothing could
          // be read.
          s.registers.general.dwEsp = 0x00000010;
          s.scanEnd = ScanEnd::NOT_RUN;
          s.nFrames = 0;
          s.nStackWords = 0;
      },
      { "  Not scanned:    the stack at ESP could not be read", "Stack dump (256 bytes from ESP)",
        "  0x00000010: could not be read" },
      { "Stack       Value", "  0x00000010: 0" } },
    { "stack words that point into the game's globals and its thread array, named after the dump",
      [](CrashSnapshot& s) {
          // Word 2 lies at ESP + 8, hence 0x0019FE08 in the expected line, and word 5 at ESP +
          // 0x14, hence 0x0019FE14. The second value minus 0x1C0 puts the start of the array at
          // 0x00A8B430.
          s.adwStackWords[2] = 0x00B6F980;   // TheCamera + 0x958
          s.adwStackWords[5] = 0x00A8B5F0;   // the thread array's record 2, 0x1C0 into it
      },
      { "  0x0019FE08  0x00B6F980, TheCamera+0x958", "  0x0019FE14  0x00A8B5F0, record 2; CTheScripts::ScriptsArray+0x1C0" },
      { "  0x0019FE00  0xA0000000" } },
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

// Splits at each CR LF and leaves it out. An empty line gives an empty string, and text after the
// last CR LF is dropped, which loses nothing as long as the section ends with a line end.
std::vector<std::string> LinesOf(const std::string& strText)
{
    std::vector<std::string> vstrLines;
    size_t nStart = 0;
    for (size_t nEnd; (nEnd = strText.find("\r\n", nStart)) != std::string::npos; nStart = nEnd + 2)
        vstrLines.push_back(strText.substr(nStart, nEnd - nStart));
    return vstrLines;
}

TEST(ComposeExtendedSection, SaysWhatCouldNotBeObtainedAndGoesOn)
{
    for (const TextCase& c : g_textCases) {
        // Every case gets a fresh snapshot, so no change carries over into the next one.
        std::unique_ptr<CrashSnapshot> pSnap = TypicalSnapshot();
        c.pfnChange(*pSnap);
        const std::string strText = Compose(*pSnap);
        const std::vector<std::string> vstrLines = LinesOf(strText);
        for (const std::string& strLine : c.vstrLines)
            EXPECT_NE(std::find(vstrLines.begin(), vstrLines.end(), strLine), vstrLines.end())
                << c.szWhat << ": no line \"" << strLine << "\" in\n" << strText;
        for (const std::string& strPart : c.vstrAbsent)
            EXPECT_FALSE(Contains(strText, strPart)) << c.szWhat << ": \"" << strPart << "\" in\n" << strText;
        // Every part is still there, in its order.
        const size_t nHost = strText.find("\r\nHost build\r\n");
        const size_t nStack = strText.find("\r\nCall stack (");
        const size_t nStackDump = strText.find("\r\nStack dump (");
        // Searched without the bracket because the heading reads "Modules: the loader's module
        // list could not be read" when there is no list. The line end in front ties the match to
        // the start of a line.
        const size_t nModules = strText.find("\r\nModules");
        // A part that is not found gives npos, the largest size_t, which breaks the comparison
        // with the part after it. The modules come last and have none after them, so they need a
        // check of their own.
        EXPECT_TRUE(nHost < nStack && nStack < nStackDump && nStackDump < nModules && nModules != std::string::npos) << c.szWhat;
        ExpectCrLfLines(strText);
    }
}

// The fullest section: every module slot taken by a long path, every frame, the whole dump.
std::unique_ptr<CrashSnapshot> FullSnapshot()
{
    std::unique_ptr<CrashSnapshot> pSnap = TypicalSnapshot();
    pSnap->nModules = MAX_MODULES;
    for (size_t i = 0; i < MAX_MODULES; ++i) {
        // The bases are 0x10000 apart and each module is 0x10000 long, so the list is sorted,
        // without gaps or overlaps.
        pSnap->aModules[i] = Module(0x10000000 + static_cast<uint32_t>(i) * 0x10000, 0x10000, "");
        // Fills all but the last byte of the name, which must stay zero to end the string.
        memset(pSnap->aModules[i].szName, 'n', MODULE_NAME_SIZE - 1);
    }
    pSnap->nFrames = MAX_STACK_FRAMES;
    // The stack addresses go up by one word per frame. The values start 5 bytes into the first
    // module, so the frame lines carry its long name as well.
    for (size_t i = 0; i < MAX_STACK_FRAMES; ++i)
        pSnap->aFrames[i] = { 0x0019FE00 + static_cast<uint32_t>(i) * 4, 0x10000005 + static_cast<uint32_t>(i) };
    return pSnap;
}

TEST(ComposeExtendedSection, AFullSectionEndsWithTheCutNoteInsideItsBuffer)
{
    // The snapshot must overfill both sizes. If the larger buffer grows beyond what the full
    // section needs, the note disappears and this test fails.
    for (size_t nSize : { MIN_EXTENDED_SECTION_SIZE, EXTENDED_SECTION_SIZE }) {
        const std::string strText = Compose(*FullSnapshot(), nSize);
        EXPECT_LT(strText.size(), nSize);
        // The composer stops before a line that would not fit whole, so some space stays unused.
        // The 600 bytes allow for such a long line and for the note.
        EXPECT_GT(strText.size(), nSize - 600) << "the buffer was not used to its end";
        const std::string strNote = "(the section ends here: its buffer is full)\r\n";
        ASSERT_GE(strText.size(), strNote.size());
        EXPECT_EQ(strText.substr(strText.size() - strNote.size()), strNote) << nSize;
        // find returns the first match, so a match at the very end means that the note appears
        // only once.
        EXPECT_EQ(strText.find(strNote), strText.size() - strNote.size());
        ExpectCrLfLines(strText);
        // Only whole lines land before the note.
        const std::vector<std::string> vstrLines = LinesOf(strText);
        ASSERT_GE(vstrLines.size(), 2u);
        // The last entry is the note, so the one before it is the last line of content.
        const std::string& strLast = vstrLines[vstrLines.size() - 2];
        EXPECT_TRUE(strLast.rfind("  0x", 0) == 0 && strLast.size() > 26 + 200) << strLast;
    }
}

TEST(ComposeExtendedSection, ATypicalSectionIsNotCut)
{
    // The smallest permitted buffer must hold a typical section in full, and its text must equal
    // that from the larger one: the size may matter only once the buffer is full.
    const std::string strText = Compose(*TypicalSnapshot(), MIN_EXTENDED_SECTION_SIZE);
    EXPECT_FALSE(Contains(strText, "its buffer is full"));
    EXPECT_EQ(strText, Compose(*TypicalSnapshot()));
}

TEST(ComposeExtendedSection, ReplacesWhatTheBufferHeld)
{
    // Compose writes from the buffer's first byte: a second, shorter section leaves nothing of the first.
    std::unique_ptr<char[]> pszBuf(new char[EXTENDED_SECTION_SIZE]);
    // The longest text goes in first, so a composer that appended to what it found, or forgot its
    // terminator, would leave parts of it in the result.
    ComposeExtendedSection(pszBuf.get(), EXTENDED_SECTION_SIZE, *FullSnapshot());
    std::unique_ptr<CrashSnapshot> pSnap = TypicalSnapshot();
    ComposeExtendedSection(pszBuf.get(), EXTENDED_SECTION_SIZE, *pSnap);
    // The string ends at the first terminator, so the comparison covers the text up to there and
    // not the bytes that lie behind it.
    EXPECT_EQ(std::string(pszBuf.get()), Compose(*pSnap));
}

} // namespace
