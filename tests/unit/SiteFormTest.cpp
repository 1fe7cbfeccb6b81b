// The forms of the script-command site's seven bytes, who holds the site, the re-aiming of a form
// at scmcrash's entry, and the build told by the executable's word. Targets are written out as
// the rel32 or imm32 in the bytes gives them (rel32 from the end of the instruction).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/SiteForm.h"
#include "core/SiteText.h"
#include "TestSnapshots.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One row serves two tests: ReadSiteCode must decode the bytes to the listed fields, and
// AimSiteCode must then turn the same bytes to another target. The szWhat text is added to a
// failing check, since the loops run through the rows inside a single test.
struct FormCase {
    const char* szWhat;
    Bytes       bytes;
    // UNKNOWN and ORIGINAL rows are decoded but not re-aimed.
    SiteForm    form;
    // True where a two-byte mov into ecx comes before the call or jmp. Neither a mov into another
    // register, as in 8B D6, nor a mov from ecx's place into eax, as in 8B C7, counts: those rows
    // are UNKNOWN with false here.
    bool        bMovEcx;
    // Offset of the four operand bytes: 3 after a two-byte mov and the opcode, 1 when the opcode
    // comes first. The 0 in UNKNOWN and ORIGINAL rows is a filler that the test does not compare.
    size_t      nTargetAt;
    // Independent of the form: an UNKNOWN row can still have a target, so that the report can say
    // where a call leads even though scmcrash will not chain with it.
    bool        bHaveTarget;
    // The absolute address, already worked out from the operand. In 8B CE E8 89 60 B9 0F the rel32
    // is 0x0FB96089 and the instruction ends at 0x00469FB7, which gives 0x10000040.
    uint32_t    dwTarget;
};

// The relative rows hold for a site at 0x00469FB0 and no other address. A call at the first byte
// ends at 0x00469FB5, so rel32 0x1FB9614B leads to 0x20000100; after a two-byte mov it ends at
// 0x00469FB7. The jump backwards wraps: 0xFFF9704B + 0x00469FB5 is 0x00401000 in 32 bits. The push
// and mov eax rows carry the absolute address and need no such sum.
const FormCase g_formCases[] = {
    { "the game's own increment", { 0x66, 0xFF, 0x05, 0xF4, 0x47, 0xA4, 0x00 }, SiteForm::ORIGINAL, false, 0, false, 0 },
    { "mov ecx, esi; call: a randomizer's form", { 0x8B, 0xCE, 0xE8, 0x89, 0x60, 0xB9, 0x0F }, SiteForm::CALL_REL, true, 3,
      true, 0x10000040 },
    { "mov ecx, eax; call", { 0x8B, 0xC8, 0xE8, 0x89, 0x60, 0xB9, 0x0F }, SiteForm::CALL_REL, true, 3, true, 0x10000040 },
    { "mov ecx, edi; call", { 0x8B, 0xCF, 0xE8, 0x89, 0x60, 0xB9, 0x0F }, SiteForm::CALL_REL, true, 3, true, 0x10000040 },
    { "call, then two nops", { 0xE8, 0x4B, 0x61, 0xB9, 0x1F, 0x90, 0x90 }, SiteForm::CALL_REL, false, 1, true, 0x20000100 },
    { "call, then int3 padding", { 0xE8, 0x4B, 0x61, 0xB9, 0x1F, 0xCC, 0xCC }, SiteForm::CALL_REL, false, 1, true, 0x20000100 },
    { "mov ecx, esi; jmp", { 0x8B, 0xCE, 0xE9, 0x59, 0x60, 0xB9, 0x10 }, SiteForm::JUMP_REL, true, 3, true, 0x11000010 },
    { "jmp backwards, then padding", { 0xE9, 0x4B, 0x70, 0xF9, 0xFF, 0x90, 0xCC }, SiteForm::JUMP_REL, false, 1, true,
      0x00401000 },
    // A hooking library's jump over the first five bytes: the rest as it was, never run.
    { "jmp, then the last two bytes of the game's increment", { 0xE9, 0x4B, 0x60, 0xB9, 0x1F, 0xA4, 0x00 },
      SiteForm::JUMP_REL, false, 1, true, 0x20000000 },
    { "jmp, then the last two bytes of a call it displaced", { 0xE9, 0x4B, 0x60, 0xB9, 0x1F, 0x39, 0x62 },
      SiteForm::JUMP_REL, false, 1, true, 0x20000000 },
    { "jmp, then scmcrash's call eax", { 0xE9, 0x4B, 0x60, 0xB9, 0x1F, 0xFF, 0xD0 }, SiteForm::JUMP_REL, false, 1, true,
      0x20000000 },
    { "push imm32; ret; nop", { 0x68, 0x40, 0x00, 0x00, 0x20, 0xC3, 0x90 }, SiteForm::PUSH_RET, false, 1, true, 0x20000040 },
    { "mov eax, imm32; call eax", { 0xB8, 0x00, 0x01, 0x00, 0x11, 0xFF, 0xD0 }, SiteForm::MOV_EAX_CALL, false, 1, true,
      0x11000100 },
    // Near misses: of no form chained with; a call or jump inside is still named.
    { "mov eax, edi before the call", { 0x8B, 0xC7, 0xE8, 0x89, 0x60, 0xB9, 0x0F }, SiteForm::UNKNOWN, false, 0, true,
      0x10000040 },
    { "mov edx, esi before the call", { 0x8B, 0xD6, 0xE8, 0x89, 0x60, 0xB9, 0x0F }, SiteForm::UNKNOWN, false, 0, true,
      0x10000040 },
    { "call, then bytes that are not padding", { 0xE8, 0x4B, 0x61, 0xB9, 0x1F, 0x00, 0x00 }, SiteForm::UNKNOWN, false, 0,
      true, 0x20000100 },
    { "call, then a ret", { 0xE8, 0x4B, 0x61, 0xB9, 0x1F, 0x90, 0xC3 }, SiteForm::UNKNOWN, false, 0, true, 0x20000100 },
    { "call, then the last two bytes of the game's increment: it returns into them",
      { 0xE8, 0x4B, 0x61, 0xB9, 0x1F, 0xA4, 0x00 }, SiteForm::UNKNOWN, false, 0, true, 0x20000100 },
    { "jmp after a byte, then bytes that are not padding", { 0x90, 0xE9, 0x4B, 0x60, 0xB9, 0x1F, 0x00 }, SiteForm::UNKNOWN,
      false, 0, true, 0x20000001 },
    { "push imm32; ret imm16", { 0x68, 0x40, 0x00, 0x00, 0x20, 0xC2, 0x04 }, SiteForm::UNKNOWN, false, 0, false, 0 },
    { "push imm32; ret; then a byte that is not padding", { 0x68, 0x40, 0x00, 0x00, 0x20, 0xC3, 0x00 }, SiteForm::UNKNOWN,
      false, 0, true, 0x20000040 },
    { "mov eax, imm32; call ecx", { 0xB8, 0x00, 0x01, 0x00, 0x11, 0xFF, 0xD1 }, SiteForm::UNKNOWN, false, 0, false, 0 },
    { "the game's bytes, one changed", { 0x66, 0xFF, 0x05, 0xF4, 0x47, 0xA4, 0x01 }, SiteForm::UNKNOWN, false, 0, false, 0 },
    { "another build's function", { 0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x08, 0x90 }, SiteForm::UNKNOWN, false, 0, false, 0 },
    { "jmp through a pointer: no target known", { 0xFF, 0x25, 0x00, 0x10, 0x00, 0x11, 0x90 }, SiteForm::UNKNOWN, false, 0,
      false, 0 },
};

// The decoder gets a bare pointer into a heap vector, yet the expected targets are fixed
// addresses: it has to count from the site's address in the game, not from where the bytes happen
// to lie.
TEST(ReadSiteCode, EachFormAndTheNearMisses)
{
    for (const FormCase& c : g_formCases) {
        // ReadSiteCode is given no length, so a row with too few bytes would be read past its end.
        // The ASSERT ends the test before that can happen.
        ASSERT_EQ(c.bytes.size(), SITE_BYTE_COUNT) << c.szWhat;
        const SiteCode code = ReadSiteCode(c.bytes.data());
        EXPECT_EQ(code.form, c.form) << c.szWhat;
        EXPECT_EQ(code.bMovEcx, c.bMovEcx) << c.szWhat;
        EXPECT_EQ(code.bHaveTarget, c.bHaveTarget) << c.szWhat;
        // Without a target the value of dwTarget is left open, so it is not compared.
        if (c.bHaveTarget) {
            EXPECT_EQ(code.dwTarget, c.dwTarget) << c.szWhat;
        }
        // The offset matters just for the forms that AimSiteCode rewrites. For the other two it is
        // not part of what is checked.
        if (c.form != SiteForm::UNKNOWN && c.form != SiteForm::ORIGINAL) {
            EXPECT_EQ(code.nTargetAt, c.nTargetAt) << c.szWhat;
        }
    }
}

// Re-aimed, every form keeps its kind and its other bytes and leads to the new target.
TEST(AimSiteCode, OnlyTheTargetChanges)
{
    // The chained entry from TEST_OWN_ENTRIES, so the bytes written out at the end of this test
    // are the same as those of the CHAINED call in g_judgeCases.
    constexpr uint32_t dwEntry = 0x62801100;
    for (const FormCase& c : g_formCases) {
        // These two have no operand that may be overwritten: ORIGINAL has no target, and UNKNOWN
        // bytes are left alone even when a target was found in them.
        if (c.form == SiteForm::UNKNOWN || c.form == SiteForm::ORIGINAL)
            continue;
        const SiteCode code = ReadSiteCode(c.bytes.data());
        uint8_t abAimed[SITE_BYTE_COUNT];
        // Needs the code decoded from these same bytes: it says where the operand lies and how it
        // is counted, while the bytes supply the rest of the output.
        AimSiteCode(code, c.bytes.data(), dwEntry, abAimed);
        // Decoding the result checks the new operand without a second copy of the arithmetic. An
        // error made alike in reading and writing would cancel out here, which is why one result
        // is also compared byte by byte below.
        const SiteCode aimed = ReadSiteCode(abAimed);
        EXPECT_EQ(aimed.form, c.form) << c.szWhat;
        EXPECT_EQ(aimed.bMovEcx, c.bMovEcx) << c.szWhat;
        EXPECT_EQ(aimed.dwTarget, dwEntry) << c.szWhat;
        for (size_t i = 0; i < SITE_BYTE_COUNT; ++i) {
            // Skips the four operand bytes. For mov ecx and call they are bytes 3 to 6, so 0 to 2
            // must be unchanged; for a jump at the first byte they are 1 to 4, so byte 0 and the
            // two leftover bytes 5 and 6 must be.
            if (i < c.nTargetAt || i >= c.nTargetAt + 4) {
                EXPECT_EQ(abAimed[i], c.bytes[i]) << c.szWhat << ", byte " << i;
            }
        }
    }
    // The randomizer's call, aimed at the chained entry, written out.
    const uint8_t abCall[SITE_BYTE_COUNT] = { 0x8B, 0xCE, 0xE8, 0x89, 0x60, 0xB9, 0x0F };
    uint8_t abAimed[SITE_BYTE_COUNT];
    AimSiteCode(ReadSiteCode(abCall), abCall, dwEntry, abAimed);
    // The new rel32 is 0x62801100 - 0x00469FB7 = 0x62397149, stored low byte first as 49 71 39 62.
    // The mov and the call opcode stay as they were.
    const uint8_t abExpected[SITE_BYTE_COUNT] = { 0x8B, 0xCE, 0xE8, 0x49, 0x71, 0x39, 0x62 };
    EXPECT_EQ(memcmp(abAimed, abExpected, SITE_BYTE_COUNT), 0);
}

// Only a jump at the first byte with scmcrash's call eax after it runs scmcrash's bytes after it.
TEST(RunsOwnHookAfter, TheCallEaxLeftAfterAJump)
{
    // A five-byte jump covers exactly the mov eax, imm32 of scmcrash's hook and leaves FF D0 whole
    // at offset 5. Code that replays the displaced mov and returns there reaches the call with the
    // hook's address in eax. The game's increment is one seven-byte instruction, so after a jump
    // its last two bytes, A4 00, are no instruction of their own to return to.
    static const struct {
        Bytes       bytes;
        // Expected answer. It needs both the jump and the FF D0: the last two rows have FF D0
        // without a jump, the two before them a jump without FF D0.
        bool        bRuns;
        const char* szWhat;
    } s_cases[] = {
        { { 0xE9, 0x4B, 0x60, 0xB9, 0x1F, 0xFF, 0xD0 }, true, "a jump over scmcrash's mov eax" },
        { { 0xE9, 0x4B, 0x60, 0xB9, 0x1F, 0xA4, 0x00 }, false, "a jump over the game's increment" },
        { { 0xE9, 0x4B, 0x60, 0xB9, 0x1F, 0x90, 0x90 }, false, "a padded jump" },
        { { 0xB8, 0x00, 0x10, 0x80, 0x62, 0xFF, 0xD0 }, false, "scmcrash's own bytes" },
        { { 0xE8, 0x4B, 0x60, 0xB9, 0x1F, 0xFF, 0xD0 }, false, "a call, then call eax" },
    };
    // Takes the decoded form as well as the raw bytes, since the decoded form alone does not tell
    // which two bytes follow the jump.
    for (const auto& c : s_cases)
        EXPECT_EQ(RunsOwnHookAfter(ReadSiteCode(c.bytes.data()), c.bytes.data()), c.bRuns) << c.szWhat;
}

// The address goes in as an absolute imm32, low byte first: 0x62801000 becomes 00 10 80 62. With
// the opcode that makes five bytes, and call eax fills the remaining two, so no padding is needed
// and no distance from the site enters into it.
TEST(OwnSiteBytes, MovEaxHookCallEax)
{
    uint8_t abOwn[SITE_BYTE_COUNT];
    OwnSiteBytes(0x62801000, abOwn);
    const uint8_t abExpected[SITE_BYTE_COUNT] = { 0xB8, 0x00, 0x10, 0x80, 0x62, 0xFF, 0xD0 };
    EXPECT_EQ(memcmp(abOwn, abExpected, SITE_BYTE_COUNT), 0);
}

// The verdict rests on three things: the decoded bytes, who owns the target, and scmcrash's own
// entry addresses. The rows vary them separately.
struct JudgeCase {
    const char* szWhat;
    Bytes       bytes;
    // Given by the row, not looked up, so no module has to be loaded. The same call to 0x10000040
    // is FOREIGN with OTHER here and UNKNOWN with SCMCRASH, because that address is none of
    // scmcrash's entries.
    TargetOwner owner;
    // FOREIGN takes a known form and a target in another module. A target in the game itself or in
    // no module gives UNKNOWN, as does a near miss even when its target lies in another module.
    SiteState   state;
};

// TEST_OWN_ENTRIES: hook 0x62801000, chain 0x62801100, chain for mov eax 0x62801110.
const JudgeCase g_judgeCases[] = {
    { "the game's bytes", { 0x66, 0xFF, 0x05, 0xF4, 0x47, 0xA4, 0x00 }, TargetOwner::NO_MODULE, SiteState::ORIGINAL },
    { "scmcrash's hook", { 0xB8, 0x00, 0x10, 0x80, 0x62, 0xFF, 0xD0 }, TargetOwner::SCMCRASH, SiteState::OWN },
    { "a call aimed at the chained entry", { 0x8B, 0xCE, 0xE8, 0x49, 0x71, 0x39, 0x62 }, TargetOwner::SCMCRASH,
      SiteState::CHAINED },
    { "mov eax aimed at the chained entry for it", { 0xB8, 0x10, 0x11, 0x80, 0x62, 0xFF, 0xD0 }, TargetOwner::SCMCRASH,
      SiteState::CHAINED },
    { "mov eax aimed at the other chained entry", { 0xB8, 0x00, 0x11, 0x80, 0x62, 0xFF, 0xD0 }, TargetOwner::SCMCRASH,
      SiteState::UNKNOWN },
    { "a call aimed at the chained entry for mov eax", { 0xE8, 0x5B, 0x71, 0x39, 0x62, 0x90, 0x90 }, TargetOwner::SCMCRASH,
      SiteState::UNKNOWN },
    { "a call into another module", { 0x8B, 0xCE, 0xE8, 0x89, 0x60, 0xB9, 0x0F }, TargetOwner::OTHER, SiteState::FOREIGN },
    { "a jump into another module", { 0x8B, 0xCE, 0xE9, 0x59, 0x60, 0xB9, 0x10 }, TargetOwner::OTHER, SiteState::FOREIGN },
    { "push and ret into another module", { 0x68, 0x40, 0x00, 0x00, 0x20, 0xC3, 0x90 }, TargetOwner::OTHER,
      SiteState::FOREIGN },
    { "mov eax into another plugin", { 0xB8, 0x00, 0x01, 0x00, 0x11, 0xFF, 0xD0 }, TargetOwner::OTHER, SiteState::FOREIGN },
    { "a call into the game: another build's code", { 0xE9, 0x4B, 0x70, 0xF9, 0xFF, 0x90, 0xCC }, TargetOwner::HOST,
      SiteState::UNKNOWN },
    { "a call into no module", { 0xE8, 0x4B, 0x60, 0xB9, 0x04, 0x90, 0x90 }, TargetOwner::NO_MODULE, SiteState::UNKNOWN },
    { "a call into scmcrash, not to an entry", { 0x8B, 0xCE, 0xE8, 0x89, 0x60, 0xB9, 0x0F }, TargetOwner::SCMCRASH,
      SiteState::UNKNOWN },
    { "a call aimed at scmcrash's hook: not the form scmcrash writes", { 0xE8, 0x4B, 0x70, 0x39, 0x62, 0x90, 0x90 },
      TargetOwner::SCMCRASH, SiteState::UNKNOWN },
    { "a near miss into another module", { 0x8B, 0xC7, 0xE8, 0x89, 0x60, 0xB9, 0x0F }, TargetOwner::OTHER,
      SiteState::UNKNOWN },
};

// The two chained entries are not interchangeable: a call must lead to 0x62801100 and a mov eax to
// 0x62801110, and either one aimed at the other's entry is UNKNOWN. The hook address 0x62801000
// likewise counts as OWN in the mov eax form, but not behind a call.
TEST(JudgeSite, WhoHoldsTheSite)
{
    for (const JudgeCase& c : g_judgeCases)
        EXPECT_EQ(JudgeSite(ReadSiteCode(c.bytes.data()), c.owner, TEST_OWN_ENTRIES), c.state) << c.szWhat;
}

// The words are tried in a fixed order and the first match decides, so the v1.01 EU row wins
// although its second word also matches v1.0 US. Changing the order changes that answer.
TEST(BuildOf, TheFirstMatchInTheToolsOrder)
{
    static const struct {
        // Three pairs, each a flag that the word could be read and then the word. The first is
        // matched against v1.01 EU, the second against both v1.0 builds, the third against Steam.
        BuildWords  words;
        // UNKNOWN means that words were read and none matched; NOT_READ means that none could be
        // read. In the last row the words hold matching values, but their flags are false and so
        // they must not count.
        GameBuild   build;
        const char* szWhat;
    } s_cases[] = {
        { { true, 0x00000000, true, 0x008339CA, true, 0 }, GameBuild::V10_US, "v1.0 US" },
        { { false, 0, true, 0x008339CA, false, 0 }, GameBuild::V10_US, "v1.0 US, the other words unreadable" },
        { { true, 0x00000000, true, 0x00833A0A, true, 0 }, GameBuild::V10_EU, "v1.0 EU" },
        { { true, 0x008523A0, true, 0x008339CA, true, 0 }, GameBuild::V101_EU, "v1.01 EU's word wins over v1.0's" },
        { { true, 0, true, 0, true, 0x008A5B0C }, GameBuild::STEAM, "Steam" },
        { { true, 0x008523A1, true, 0x008339CB, true, 0x008A5B0D }, GameBuild::UNKNOWN, "each word one off" },
        { { false, 0x008523A0, false, 0x008339CA, false, 0x008A5B0C }, GameBuild::NOT_READ, "no word readable" },
    };
    for (const auto& c : s_cases)
        EXPECT_EQ(BuildOf(c.words), c.build) << c.szWhat;
    // The same name opens the Game build line that the ComposeSiteLines test expects.
    EXPECT_STREQ(BuildName(GameBuild::V10_US), "v1.0 US");
    EXPECT_STREQ(BuildName(GameBuild::V101_EU), "v1.01 EU");
    EXPECT_STREQ(BuildName(GameBuild::UNKNOWN), "");
}

// Sets what the keeper noted while the game ran against the bytes found at the crash. The report's
// wording comes from comparing the two, so both belong to a case.
struct SiteTextCase {
    const char* szWhat;
    Bytes       bytes;
    // A plain function pointer: a lambda used here cannot capture, and each sets its values
    // outright. It changes just the fields that matter and leaves the rest as PartSnapshot made
    // them.
    void (*pfnWatch)(SiteWatch&);
    std::vector<std::string> vstrLines;    // the part's lines from "Script site:" on
    // Left out by most rows, which then get 0. It matters where the text depends on whether
    // commands were recorded after the time the keeper noted.
    uint32_t dwHistoryCount = 0;           // the hook's count at the crash
    // Since 0 stands for not read, a counter that was read as 0 cannot be expressed by a row.
    uint16_t wCounter = 0;                 // the game's counter at the crash, read when not 0
};

// The keeper saw a second module's hook over the chain with plugins\bar.dll at 9 s, with 40
// commands recorded then.
void SecondOverChain(SiteWatch& w)
{
    w.bHeld = true;
    // The one place for a chained module is taken, by plugins\bar.dll at +0x40. That is why the
    // next module's hook is told as not chained and not as not chained yet.
    w.dwChained = 0x11000040;
    w.keptState = SiteState::FOREIGN;
    // Gives the text an exact time. Without it the report falls back on the keeper's last check,
    // as in "some time after 0:00:03.000", or on load if there was no check.
    w.bHaveSince = true;
    w.dwSinceMs = 9000;
    // Compared with the count at the crash. With 52 the hook ran 12 times after the second module
    // came, so the module's code must lead on to it; with 40 nothing was recorded since, and the
    // hook is told as not run.
    w.dwSinceCount = 40;
}

// scmcrash's hook; the keeper's last check at 4.5 s saw 5 commands recorded and the counter at 0x0100.
void CheckedAtFourAndAHalf(SiteWatch& w)
{
    w.bHeld = true;
    // The site looks right both at the check and at the crash, so the bytes cannot show a bypass.
    // Just the two counts below can.
    w.keptState = SiteState::OWN;
    w.dwCheckedMs = 4500;
    // Both counts are taken at the same check and compared with those at the crash. The counter
    // goes from 0x0100 to 0x0120, which is 32 commands: if the hook's count is still 5, they
    // passed the site by; if it is 0x25, that is 37, it grew by the same 32 and no line is added.
    w.dwCheckedCount = 5;
    w.bHaveCheckedCounter = true;
    w.wCheckedCounter = 0x0100;
}

// PartSnapshot: scmcrash at 0x62800000, plugins\bar.dll at 0x11000000.
const SiteTextCase g_siteTextCases[] = {
    { "scmcrash's hook", { 0xB8, 0x00, 0x10, 0x80, 0x62, 0xFF, 0xD0 }, [](SiteWatch&) {},
      { "  Script site:    B8 00 10 80 62 FF D0, scmcrash's hook" } },
    { "chained with a module that hooked the site before scmcrash loaded",
      { 0x8B, 0xCE, 0xE8, 0x49, 0x71, 0x39, 0x62 },
      [](SiteWatch& w) { w.loadState = SiteState::FOREIGN; w.dwChained = 0x11000040; },
      { "  Script site:    8B CE E8 49 71 39 62, plugins\\bar.dll's mov ecx and call, chained: scmcrash's hook records the command, then goes on to it",
        "                  chained with 0x11000040, plugins\\bar.dll+0x40",
        "                  since load: the module hooked the site before scmcrash loaded" } },
    { "chained with a module that hooked the site later",
      { 0x68, 0x00, 0x11, 0x80, 0x62, 0xC3, 0x90 },
      [](SiteWatch& w) {
          // The site's bytes now lead to scmcrash's own entry 0x62801100, so they no longer name
          // the other module. This kept target does: 0x11000040 lies 0x40 into plugins\bar.dll.
          w.dwChained = 0x11000040;
          w.keptState = SiteState::CHAINED;
          w.bHaveSince = true;
          // 61500 ms is one minute and 1.5 seconds, shown as 0:01:01.500. The case before it sets
          // loadState to FOREIGN instead and gets "since load" with no time.
          w.dwSinceMs = 61500;
      },
      { "  Script site:    68 00 11 80 62 C3 90, plugins\\bar.dll's push and ret, chained: scmcrash's hook records the command, then goes on to it",
        "                  chained with 0x11000040, plugins\\bar.dll+0x40",
        "                  since 0:01:01.500 after the start (h:mm:ss): the module hooked the site then" } },
    { "a module's hook not chained yet, seen by the keeper",
      { 0x8B, 0xCE, 0xE8, 0x89, 0x60, 0xB9, 0x0F },
      [](SiteWatch& w) { w.bHeld = true; w.keptState = SiteState::FOREIGN; w.bHaveSince = true; w.dwSinceMs = 2250; },
      { "  Script site:    8B CE E8 89 60 B9 0F, scripts\\foo.asi's mov ecx and call, not chained yet",
        "                  mov ecx and call to 0x10000040, scripts\\foo.asi+0x40",
        "                  scmcrash's hook has not run since 0:00:02.250 after the start (h:mm:ss):",
        "                  the last command shown is the last one recorded before then" } },
    { "a form not known took the site after the keeper's last check",
      { 0x8B, 0xC7, 0xE8, 0x89, 0x60, 0xB9, 0x0F },
      [](SiteWatch& w) { w.bHeld = true; w.keptState = SiteState::OWN; w.dwCheckedMs = 3000; },
      { "  Script site:    8B C7 E8 89 60 B9 0F, unknown bytes (a hook of a form scmcrash does not know): left alone",
        "                  call or jump to 0x10000040, scripts\\foo.asi+0x40",
        "                  scmcrash's hook has not run since some time after 0:00:03.000 after the start (h:mm:ss):",
        "                  the last command shown is the last one recorded before then" } },
    { "a form not known before the keeper's first check",
      { 0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x08, 0x90 },
      [](SiteWatch& w) { w.bHeld = true; w.keptState = SiteState::OWN; },
      { "  Script site:    55 8B EC 83 EC 08 90, unknown bytes (a hook of a form scmcrash does not know): left alone",
        "                  scmcrash's hook has not run since some time after load:",
        "                  the last command shown is the last one recorded before then" } },
    { "the game's bytes put back over scmcrash's hook",
      { 0x66, 0xFF, 0x05, 0xF4, 0x47, 0xA4, 0x00 },
      [](SiteWatch& w) { w.bHeld = true; w.keptState = SiteState::ORIGINAL; w.bHaveSince = true; w.dwSinceMs = 500; },
      { "  Script site:    66 FF 05 F4 47 A4 00, the original bytes: no hook, scmcrash's own put back by another module",
        "                  scmcrash's hook has not run since 0:00:00.500 after the start (h:mm:ss):",
        "                  the last command shown is the last one recorded before then" } },
    { "the game's bytes, which scmcrash could not write at load",
      { 0x66, 0xFF, 0x05, 0xF4, 0x47, 0xA4, 0x00 },
      [](SiteWatch& w) { w.bHeld = false; w.keptState = SiteState::ORIGINAL; },
      { "  Script site:    66 FF 05 F4 47 A4 00, the original bytes: no hook, not writable at load: no command recorded" } },
    { "a second module's hook over the chain with the first",
      { 0x68, 0x40, 0x00, 0x00, 0x20, 0xC3, 0x90 },
      [](SiteWatch& w) { w.bHeld = true; w.dwChained = 0x11000040; w.keptState = SiteState::FOREIGN; w.bHaveSince = true; w.dwSinceMs = 9000; },
      { "  Script site:    68 40 00 00 20 C3 90, D:\\tools\\overlay.dll's push and ret, not chained: scmcrash chains one module at a time and chained another before",
        "                  push and ret to 0x20000040, D:\\tools\\overlay.dll+0x40",
        "                  scmcrash's hook has not run since 0:00:09.000 after the start (h:mm:ss):",
        "                  the last command shown is the last one recorded before then" } },
    { "a module's hook at load that scmcrash could not chain",
      { 0x8B, 0xCE, 0xE8, 0x89, 0x60, 0xB9, 0x0F },
      [](SiteWatch& w) { w.bHeld = false; w.loadState = w.keptState = SiteState::FOREIGN; },
      { "  Script site:    8B CE E8 89 60 B9 0F, scripts\\foo.asi's mov ecx and call, not chained yet",
        "                  mov ecx and call to 0x10000040, scripts\\foo.asi+0x40",
        "                  found so at load: nothing written, no command recorded" } },
    // 52 commands recorded at the crash: the module's code leads on to the chain.
    { "a second module's jump over the chain, through which the hook still records",
      { 0xE9, 0x4B, 0x60, 0xB9, 0x1F, 0x39, 0x62 },
      SecondOverChain,
      { "  Script site:    E9 4B 60 B9 1F 39 62, D:\\tools\\overlay.dll's jump, not chained: scmcrash chains one module at a time and chained another before",
        "                  jump to 0x20000000, D:\\tools\\overlay.dll+0x0",
        "                  its code leads on to scmcrash's hook, which still records the commands: D:\\tools\\overlay.dll's jump, then scmcrash's chain",
        "                  since 0:00:09.000 after the start (h:mm:ss): the module hooked the site then" },
      52 },
    // The same jump with no command recorded since: the hook has not run.
    { "a second module's jump over the chain, no command recorded since",
      { 0xE9, 0x4B, 0x60, 0xB9, 0x1F, 0x39, 0x62 },
      SecondOverChain,
      { "  Script site:    E9 4B 60 B9 1F 39 62, D:\\tools\\overlay.dll's jump, not chained: scmcrash chains one module at a time and chained another before",
        "                  jump to 0x20000000, D:\\tools\\overlay.dll+0x0",
        "                  scmcrash's hook has not run since 0:00:09.000 after the start (h:mm:ss):",
        "                  the last command shown is the last one recorded before then" },
      40 },
    // A hooking library's jump over scmcrash's own mov eax: its copy of that goes on into the call eax.
    { "a jump over scmcrash's hook, which runs it after",
      { 0xE9, 0x4B, 0x60, 0xB9, 0x1F, 0xFF, 0xD0 },
      [](SiteWatch& w) {
          // No dwChained is set here, so the text ends in "then scmcrash's hook" where the cases
          // over a chain say "then scmcrash's chain".
          w.bHeld = true;
          w.keptState = SiteState::FOREIGN;
          w.bHaveSince = true;
          w.dwSinceMs = 1571;
          // The row gives 8 at the crash: a single command recorded after the jump appeared is
          // enough to show that the hook still runs.
          w.dwSinceCount = 7;
      },
      { "  Script site:    E9 4B 60 B9 1F FF D0, D:\\tools\\overlay.dll's jump, not chained: its code goes on into scmcrash's own bytes after the jump",
        "                  jump to 0x20000000, D:\\tools\\overlay.dll+0x0",
        "                  its code leads on to scmcrash's hook, which still records the commands: D:\\tools\\overlay.dll's jump, then scmcrash's hook",
        "                  since 0:00:01.571 after the start (h:mm:ss): the module hooked the site then" },
      8 },
    // The counter went on to 0x0120, the hook's count stayed 5.
    { "scmcrash's hook, with commands that bypassed it",
      { 0xB8, 0x00, 0x10, 0x80, 0x62, 0xFF, 0xD0 },
      CheckedAtFourAndAHalf,
      { "  Script site:    B8 00 10 80 62 FF D0, scmcrash's hook",
        "                  commands ran without passing the site: the game's counter went from 0x0100 to 0x0120 after 0:00:04.500",
        "                  after the start (h:mm:ss), and scmcrash's hook recorded none of them" },
      5, 0x0120 },
    // The counter and the count moved together: nothing is said.
    { "scmcrash's hook, every command recorded",
      { 0xB8, 0x00, 0x10, 0x80, 0x62, 0xFF, 0xD0 },
      CheckedAtFourAndAHalf,
      { "  Script site:    B8 00 10 80 62 FF D0, scmcrash's hook" },
      0x25, 0x0120 },
};

// The whole list of lines is compared, so a line too many, a missing one or a changed order fails
// as well as a wrong word.
TEST(ComposeSiteLines, EachStateWithWhoAndSinceWhen)
{
    for (const SiteTextCase& c : g_siteTextCases) {
        // A new snapshot for each case, because pfnWatch sets some fields and relies on the others
        // being untouched by the case before.
        std::unique_ptr<CrashSnapshot> pSnap = PartSnapshot();
        c.pfnWatch(pSnap->host.site.watch);
        pSnap->host.site.dwHistoryCount = c.dwHistoryCount;
        // A counter that was not read must not be compared with the one the keeper saw, or it
        // would look as if it had moved to 0.
        pSnap->host.site.bHaveCounter = c.wCounter != 0;
        pSnap->host.site.wCounter = c.wCounter;
        // The bytes as they are at the crash. They may disagree with keptState on purpose: a hook
        // that came after the last check is UNKNOWN here while the keeper still has OWN.
        PutSite(*pSnap, c.bytes.data());
        std::vector<std::string> vstrLines = PartLines(ComposePart(ComposeSiteLines, *pSnap));
        // Guards both the index and the erase below, which need at least one line.
        ASSERT_FALSE(vstrLines.empty()) << c.szWhat;
        // The build line comes first and is the same for all rows, so it is checked here and taken
        // off before the comparison.
        EXPECT_EQ(vstrLines[0], "  Game build:     v1.0 US (0x008339CA at 0x008A4004), the build scmcrash is made for")
            << c.szWhat;
        vstrLines.erase(vstrLines.begin());
        EXPECT_EQ(vstrLines, c.vstrLines) << c.szWhat;
    }
}

// Under another build the bytes may be that build's own code.
TEST(ComposeSiteLines, UnknownBytesUnderAnotherBuild)
{
    std::unique_ptr<CrashSnapshot> pSnap = PartSnapshot();
    pSnap->host.build = GameBuild::V10_EU;
    // The build is set at load and at the crash alike, so the case is not one of a build that
    // changed in between.
    pSnap->host.site.watch.loadBuild = GameBuild::V10_EU;
    pSnap->host.site.watch.bHeld = false;
    // Unknown at load and still unknown later, with bHeld false: the bytes were there before
    // scmcrash and it wrote nothing over them.
    pSnap->host.site.watch.loadState = pSnap->host.site.watch.keptState = SiteState::UNKNOWN;
    // The same bytes as in the case before the keeper's first check in g_siteTextCases. There,
    // under v1.0 US, the text names just a hook of an unknown form; here it must offer another
    // build as well.
    const uint8_t abOther[SITE_BYTE_COUNT] = { 0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x08, 0x90 };
    PutSite(*pSnap, abOther);
    const std::vector<std::string> vstrLines = PartLines(ComposePart(ComposeSiteLines, *pSnap));
    // Makes index 1 valid and fixes the number of lines. The third line's wording is not compared
    // in this test.
    ASSERT_EQ(vstrLines.size(), 3u);
    EXPECT_EQ(vstrLines[1], "  Script site:    55 8B EC 83 EC 08 90, unknown bytes (another build, or a hook of a form scmcrash does not know): left alone");
}

// Each case starts from the game's own routines at load and at the crash and changes one or both.
// What differs between the two decides the ending: "found so at load", "written after load" or "no
// longer at the crash".
struct RouteCase {
    const char* szWhat;
    void (*pfnRoutes)(SiteRecord&);    // changes the game's routines, at load and at the crash
    // Empty where nothing is to be reported, as for a jump whose pointer could not be read or one
    // that stays within the game's code.
    std::vector<std::string> vstrLines;    // the lines after the site's one line
};

// The game's first bytes of a routine (as far as any test needs them: no jump) and its table.
void GameRoutes(CommandRoutes& routes)
{
    // Gives each routine the same bytes and table address, so a difference in the report comes
    // from the case's own change.
    for (RouteEntry& route : routes.aRoutes) {
        const uint8_t abEntry[ROUTE_ENTRY_BYTES] = { 0x83, 0xEC, 0x08, 0x56, 0x8B, 0xF1, 0x90, 0x90 };
        route.bRead = true;
        memcpy(route.abEntry, abEntry, sizeof abEntry);
        route.bHaveTableRef = true;
        // The value that the text calls the game's. A reference that reads anything else gets a
        // line of its own, even if the routine's first bytes are unchanged.
        route.dwTableRef = 0x008A6168;
    }
}

// A jump at the routine's first byte, to dwTarget.
void JumpAt(RouteEntry& route, uint32_t dwEntry, uint32_t dwTarget)
{
    // Counted from the end of the five-byte jump: from 0x00469F00 to 0x10000400 it is 0x10000400 -
    // 0x00469F05 = 0x0FB964FB. A target below the routine wraps in unsigned arithmetic, which
    // gives the right rel32 for a jump backwards.
    const uint32_t dwRel = dwTarget - (dwEntry + 5);
    route.abEntry[0] = 0xE9;
    // Copied by memcpy because the operand starts at an odd offset in a byte array. Bytes 5 to 7
    // keep what GameRoutes put there.
    memcpy(route.abEntry + 1, &dwRel, sizeof dwRel);
}

// jmp [0x11002000].
void JumpThroughPointer(RouteEntry& route)
{
    // The operand is the address of a pointer, not the target. The target cannot be told from
    // these bytes and has to come from dwPointed, which is valid only with bHavePointed.
    const uint8_t abJump[6] = { 0xFF, 0x25, 0x00, 0x20, 0x00, 0x11 };
    memcpy(route.abEntry, abJump, sizeof abJump);
}

// PartSnapshot's modules: scripts\foo.asi at 0x10000000, plugins\bar.dll at 0x11000000.
const RouteCase g_routeCases[] = {
    { "the game's routines", [](SiteRecord&) {}, {} },
    { "a mod's jump over the thread routine since load",
      [](SiteRecord& r) {
          // The same jump at load and at the crash makes "found so at load". With just the second
          // of these lines it would read "written after load".
          JumpAt(r.watch.loadRoutes.aRoutes[0], 0x00469F00, 0x10000400);
          JumpAt(r.routes.aRoutes[0], 0x00469F00, 0x10000400);
      },
      { "  Command route:  scripts\\foo.asi's jump replaces 0x00469F00, the routine that runs a thread's commands: the commands it runs do not pass the site and are not recorded",
        "                  jump to 0x10000400, scripts\\foo.asi+0x400, found so at load" } },
    { "a jump through a pointer over the one-command routine, written after load",
      [](SiteRecord& r) {
          JumpThroughPointer(r.routes.aRoutes[1]);
          // Without this flag the target is unknown, and no line is written: the next case has the
          // same jump and expects none.
          r.routes.aRoutes[1].bHavePointed = true;
          r.routes.aRoutes[1].dwPointed = 0x11000080;
      },
      { "  Command route:  plugins\\bar.dll's jump replaces 0x00469EB0, the routine that runs one command: its commands pass no site, and are not recorded either way",
        "                  jump to 0x11000080, plugins\\bar.dll+0x80, written after load" } },
    { "a jump through a pointer that could not be read", [](SiteRecord& r) { JumpThroughPointer(r.routes.aRoutes[1]); },
      {} },
    { "a jump at load, gone at the crash",
      [](SiteRecord& r) {
          // Changed at load alone, while the routine at the crash is the game's again. The past
          // jump is still told, with its target.
          JumpAt(r.watch.loadRoutes.aRoutes[0], 0x00469F00, 0x10000400);
      },
      { "  Command route:  0x00469F00 started with a jump to 0x10000400, scripts\\foo.asi+0x400, at load; no longer at the crash" } },
    { "a jump into the game's own code: not a mod's",
      [](SiteRecord& r) {
          // 0x00401000 lies in the game itself, so the jump is not taken for a mod's.
          JumpAt(r.routes.aRoutes[0], 0x00469F00, 0x00401000);
      },
      {} },
    { "push and ret into no module",
      [](SiteRecord& r) {
          // A push and ret counts as a jump too. Its operand is the absolute address 0x05000000,
          // in no module, so the text says "another module's" and "no module" where a name would
          // stand.
          const uint8_t abPush[6] = { 0x68, 0x00, 0x00, 0x00, 0x05, 0xC3 };
          memcpy(r.routes.aRoutes[0].abEntry, abPush, sizeof abPush);
      },
      { "  Command route:  another module's jump replaces 0x00469F00, the routine that runs a thread's commands: the commands it runs do not pass the site and are not recorded",
        "                  jump to 0x05000000, no module, written after load" } },
    { "a handler table of a mod's own, read by the thread routine",
      [](SiteRecord& r) {
          // The first bytes stay the game's and just the table moves. The site at 0x00469FB0 lies
          // in this routine before the reference at 0x00469FEE, so the commands are still
          // recorded.
          r.routes.aRoutes[0].dwTableRef = 0x11000200;
      },
      { "  Command route:  the handler table's reference at 0x00469FEE reads 0x11000200, plugins\\bar.dll+0x200, not the game's 0x008A6168:",
        "                  the commands still pass the site and are recorded" } },
    { "the one-command routine's reference moved",
      [](SiteRecord& r) {
          // The same change in the second routine, whose commands do not pass the site. The ending
          // differs for that reason, and so does the reference's address, 0x00469EF0.
          r.routes.aRoutes[1].dwTableRef = 0x11000200;
      },
      { "  Command route:  the handler table's reference at 0x00469EF0 reads 0x11000200, plugins\\bar.dll+0x200, not the game's 0x008A6168:",
        "                  the commands of that routine are not recorded either way" } },
};

// With scmcrash's hook in place the site has one line, so whatever follows it comes from the
// routines.
TEST(ComposeSiteLines, TheRoutinesThatRunCommandsBesideTheSite)
{
    for (const RouteCase& c : g_routeCases) {
        std::unique_ptr<CrashSnapshot> pSnap = PartSnapshot();
        PutOwnSite(*pSnap);
        // Both sets are filled before pfnRoutes runs. Filled afterwards, they would overwrite the
        // jump or table address that the case puts in.
        GameRoutes(pSnap->host.site.watch.loadRoutes);
        GameRoutes(pSnap->host.site.routes);
        c.pfnRoutes(pSnap->host.site);
        std::vector<std::string> vstrLines = PartLines(ComposePart(ComposeSiteLines, *pSnap));
        // The build line and the site line must be there, or the index and the erase of two lines
        // below would go past the end.
        ASSERT_GE(vstrLines.size(), 2u) << c.szWhat;
        EXPECT_EQ(vstrLines[1], "  Script site:    B8 00 10 80 62 FF D0, scmcrash's hook") << c.szWhat;
        vstrLines.erase(vstrLines.begin(), vstrLines.begin() + 2);
        EXPECT_EQ(vstrLines, c.vstrLines) << c.szWhat;
    }
}

} // namespace
