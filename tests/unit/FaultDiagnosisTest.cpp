// The error description that DiagnoseFault chooses for a register set. Every expected text is written
// out here as players see it, typos included.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/FaultDiagnosis.h"
#include "TestBuffers.h"

namespace {

// Expected for an Eip that is no crash site, and for the sites 0x00000000 and 0x0000FFFF when
// their further test on Ecx or Edx fails. Texts that carry a register value, such as the wanted
// pointer or the model ID, have no constant here and are spelled out in the cases.
const char* const szUnknown = "Unknown";
const char* const szScriptParsing =
    "Unknown error in script parsing.\r\nRecommendation: Ensure all opcodes used in the SCM exist and have the "
    "correct number and type of parameters.";
const char* const szInexistantOpcode =
    "Inexistant opcode used in 0A8C-0AEF range. Tried to use NUVA without it installed?";
const char* const szInvalidIde = "Invalid IDE Reference";
const char* const szPreviousScript =
    "Failed to retrieve previous running script pointer from script data.\r\n:Recommendation: Check the script "
    "limit hasn't been exceeded";
const char* const szMathResult =
    "Error writing result to return variable while parsing a math opcode.\r\nRecommendation: Ensure the last "
    "opcode parsed uses a correct return variable.";
const char* const szCarModLimit = "Car Mod Limit Breached";
// Reached by two routes, the site 0x004C9691 and the site 0x00749B7B with Edx 0x00871E80, so a
// change of wording has to be made for both.
const char* const szUnloadedVehicle =
    "Possible attempt to create unloaded vehicle.\r\nRecommendation: Check SCM for errors.";
const char* const szIdLimit = "ID Limit Breached";
const char* const szObjectLimit = "SCM Object Limit Breached";
const char* const szIplLimit = "IPL Limit Breached";
// At 156 characters this is the longest expected text, which is why the dirty-block test also uses
// it as the old content that a shorter text must replace.
const char* const szCameraEntity =
    "Inexistant entity referenced by camera.\r\nRecommendation: Check entity with camera attached exists (note: "
    "the SCM should create the player in the first run).";
// Shares its first 28 characters with the camera text and then ends the sentence with a full stop,
// where the camera text goes on with " by camera".
const char* const szPlainEntity =
    "Inexistant entity referenced.\r\nRecommendation: Check all used entities exist.";

// The crash addresses of the fourteen sites.
const uint32_t dwSiteEips[] = {
    0x00000000, 0x0000FFFF, 0x00405CA4, 0x00464C21, 0x00465F3F, 0x004C666A, 0x004C9691,
    0x00534134, 0x00544BC8, 0x00552A07, 0x00571B73, 0x005F87AA, 0x006D1136, 0x00749B7B,
};

// A case names just the registers that matter to it; the designated initializers leave the rest at
// their defaults. The members must be named in the order RegisterSet declares them, or the
// initializer does not compile.
struct DiagnosisCase {
    RegisterSet regs;
    const char* szExpected;
};

// Runs the diagnosis into a dirty block of exactly the documented size.
std::string Diagnose(const RegisterSet& regs)
{
    std::unique_ptr<char[]> pszErrorDesc = DirtyBlock(ERROR_DESC_SIZE);
    // DiagnoseFault gets a bare pointer and no size, so the caller has to provide ERROR_DESC_SIZE
    // characters.
    DiagnoseFault(regs, pszErrorDesc.get());
    // The returned string is built before pszErrorDesc goes out of scope and frees the block.
    return TextIn(pszErrorDesc.get(), ERROR_DESC_SIZE);
}

void ExpectDiagnoses(const std::vector<DiagnosisCase>& cases)
{
    for (const DiagnosisCase& c : cases) {
        // All cases fail at the same EXPECT_EQ, so the trace tells which register set it was.
        // std::hex stays in force for the rest of the message, so it is set once. Ebx, Edi, Ebp
        // and Esp are not printed.
        SCOPED_TRACE(testing::Message() << std::hex << "Eip 0x" << c.regs.dwEip << " Eax 0x" << c.regs.dwEax
                                        << " Ecx 0x" << c.regs.dwEcx << " Edx 0x" << c.regs.dwEdx << " Esi 0x"
                                        << c.regs.dwEsi);
        // One side is a std::string, so the contents are compared and not the pointers. A mismatch
        // does not end the loop; the remaining cases still run.
        EXPECT_EQ(Diagnose(c.regs), c.szExpected);
    }
}

// One register set per site under which its further test, if any, holds.
const std::vector<DiagnosisCase> g_siteCases = {
    { { .dwEip = 0x00000000, .dwEcx = 0x00A8B431 }, szScriptParsing },
    { { .dwEip = 0x0000FFFF, .dwEcx = 0x00A8B431, .dwEdx = 0x0000FFFF }, szInexistantOpcode },
    { { .dwEip = 0x00405CA4 }, szInvalidIde },
    { { .dwEip = 0x00464C21 }, szPreviousScript },
    { { .dwEip = 0x00465F3F }, szMathResult },
    { { .dwEip = 0x004C666A }, szCarModLimit },
    { { .dwEip = 0x004C9691 }, szUnloadedVehicle },
    { { .dwEip = 0x00534134 }, szIdLimit },
    { { .dwEip = 0x00544BC8 }, szObjectLimit },
    { { .dwEip = 0x00552A07 }, szIplLimit },
    { { .dwEip = 0x00571B73, .dwEsi = 0x00B6F980 }, szCameraEntity },
    { { .dwEip = 0x005F87AA, .dwEax = 0x12345678 },
      "Error while retrieving value from wanted structure (pointer value: 0x12345678). Pointer is probably "
      "incorrect.\r\nRecommendation: Make sure player 1 exists." },
    { { .dwEip = 0x006D1136, .dwEsi = 0x00A9B708 },
      "Bad model ID (400) used when attempting to set vehicle model.\r\nRecommendation: Check model exists, is "
      "loaded and is a valid vehicle model." },
    { { .dwEip = 0x00749B7B, .dwEdx = 0x0086C0A8 },
      "Possible attempt to create unloaded civillian ped.\r\nRecommendation: Check SCM for errors." },
};

} // namespace

TEST(FaultDiagnosis, EachCrashSiteWritesItsText)
{
    ExpectDiagnoses(g_siteCases);
}

TEST(FaultDiagnosis, RegistersOutsideTheTestsChangeNothing)
{
    // Ebx, Edi, Ebp and Esp are never read; Eax only by the wanted-structure row.
    std::vector<DiagnosisCase> cases = g_siteCases;
    for (DiagnosisCase& c : cases) {
        c.regs.dwEbx = 0xFFFFFFFF;
        // This value passes the script area test when it stands in Ecx; in Edi it must not alter
        // the result.
        c.regs.dwEdi = 0x00A8B431;
        c.regs.dwEbp = CAMERA_OBJECT;
        c.regs.dwEsp = 0x0177FDB0;
        // The wanted-structure text prints Eax, so overwriting it there would turn the expected
        // 0x12345678 into 0xDEADBEEF.
        if (c.regs.dwEip != 0x005F87AA)
            c.regs.dwEax = 0xDEADBEEF;
    }
    ExpectDiagnoses(cases);
}

// The area is the open interval from 0x00A8B430 to 0x00A90830: 0x00A8B431 is the first value
// inside and 0x00A9082F the last. Both sites that test Ecx are checked. In the 0x0000FFFF rows Edx
// stays equal to Eip, so that Ecx alone decides.
TEST(FaultDiagnosis, ScriptThreadAreaExcludesBothBounds)
{
    ExpectDiagnoses({
        { { .dwEip = 0x00000000, .dwEcx = 0x00A8B431 }, szScriptParsing },
        { { .dwEip = 0x00000000, .dwEcx = 0x00A8E000 }, szScriptParsing },
        { { .dwEip = 0x00000000, .dwEcx = 0x00A9082F }, szScriptParsing },
        { { .dwEip = 0x00000000, .dwEcx = 0x00A8B430 }, szUnknown },
        { { .dwEip = 0x00000000, .dwEcx = 0x00A90830 }, szUnknown },
        { { .dwEip = 0x00000000, .dwEcx = 0x00000000 }, szUnknown },
        { { .dwEip = 0x00000000, .dwEcx = 0xFFFFFFFF }, szUnknown },
        { { .dwEip = 0x0000FFFF, .dwEcx = 0x00A8B431, .dwEdx = 0x0000FFFF }, szInexistantOpcode },
        { { .dwEip = 0x0000FFFF, .dwEcx = 0x00A9082F, .dwEdx = 0x0000FFFF }, szInexistantOpcode },
        { { .dwEip = 0x0000FFFF, .dwEcx = 0x00A8B430, .dwEdx = 0x0000FFFF }, szUnknown },
        { { .dwEip = 0x0000FFFF, .dwEcx = 0x00A90830, .dwEdx = 0x0000FFFF }, szUnknown },
        { { .dwEip = 0x0000FFFF, .dwEcx = 0x00000000, .dwEdx = 0x0000FFFF }, szUnknown },
        { { .dwEip = 0x0000FFFF, .dwEcx = 0xFFFFFFFF, .dwEdx = 0x0000FFFF }, szUnknown },
    });
}

// Ecx stays inside the script area, so Edx alone decides. The values are the two neighbours of
// 0x0000FFFF, zero, and 0x0001FFFF, which has the same low 16 bits and would pass if just those
// were compared.
TEST(FaultDiagnosis, InexistantOpcodeNeedsEdxEqualToEip)
{
    ExpectDiagnoses({
        { { .dwEip = 0x0000FFFF, .dwEcx = 0x00A8B431, .dwEdx = 0x0000FFFE }, szUnknown },
        { { .dwEip = 0x0000FFFF, .dwEcx = 0x00A8B431, .dwEdx = 0x00010000 }, szUnknown },
        { { .dwEip = 0x0000FFFF, .dwEcx = 0x00A8B431, .dwEdx = 0x0001FFFF }, szUnknown },
        { { .dwEip = 0x0000FFFF, .dwEcx = 0x00A8B431, .dwEdx = 0x00000000 }, szUnknown },
    });
}

// A failed test at this site gives the plain entity text and not "Unknown", unlike the two script
// sites. The match is exact: one byte above or below the object is already a plain entity.
TEST(FaultDiagnosis, CameraTextOnlyForTheCameraObject)
{
    ExpectDiagnoses({
        { { .dwEip = 0x00571B73, .dwEsi = 0x00B6F980 }, szCameraEntity },
        { { .dwEip = 0x00571B73, .dwEsi = 0x00B6F981 }, szPlainEntity },
        { { .dwEip = 0x00571B73, .dwEsi = 0x00B6F97F }, szPlainEntity },
        { { .dwEip = 0x00571B73, .dwEsi = 0x00000000 }, szPlainEntity },
        // The camera object in another register does not count.
        { { .dwEip = 0x00571B73, .dwEax = 0x00B6F980, .dwEcx = 0x00B6F980, .dwEdx = 0x00B6F980 }, szPlainEntity },
    });
}

TEST(FaultDiagnosis, AddressNextToASiteIsUnknown)
{
    // Register values under which every further test would hold, so only Eip can decide.
    for (uint32_t dwSite : dwSiteEips) {
        // The arithmetic is unsigned, so the site 0x00000000 gives 0xFFFFFFFF and 0x00000001. No
        // two sites are adjacent, so none of these neighbours is a site itself.
        for (uint32_t dwEip : { dwSite - 1, dwSite + 1 }) {
            // One register set cannot satisfy all further tests at once: Edx would have to equal
            // Eip and also be a vehicle kind, and Esi would have to be the camera object and also
            // a model entry. The conditions are therefore spread over several sets, after one with
            // Eip alone.
            ExpectDiagnoses({
                { { .dwEip = dwEip }, szUnknown },
                { { .dwEip = dwEip, .dwEax = 0x00000ABC, .dwEcx = 0x00A8B431, .dwEdx = dwEip,
                    .dwEsi = 0x00B6F980 }, szUnknown },
                { { .dwEip = dwEip, .dwEcx = 0x00A8B431, .dwEdx = 0x0000FFFF, .dwEsi = 0x00A9B708 }, szUnknown },
                { { .dwEip = dwEip, .dwEdx = 0x00871E80 }, szUnknown },
            });
        }
    }
}

TEST(FaultDiagnosis, WholeEipMustMatchASite)
{
    // A site's low 16 bits under other high bits, and a site's high bits over other low bits.
    for (uint32_t dwSite : dwSiteEips) {
        // For 0x00405CA4 the four values are 0x80405CA4, 0x01405CA4, 0x00005CA4 and 0x0040DCA4. A
        // comparison that dropped the high bits or looked at one half of Eip would take one of
        // them for the site.
        for (uint32_t dwEip : { dwSite ^ 0x80000000, dwSite ^ 0x01000000, dwSite & 0x0000FFFF, dwSite ^ 0x00008000 }) {
            // The mask leaves the sites 0x00000000 and 0x0000FFFF as they are. With the Ecx and
            // Edx used below they would rightly get their script texts, not "Unknown".
            if (dwEip == 0x00000000 || dwEip == 0x0000FFFF)
                continue;  // a crash site of its own
            ExpectDiagnoses({
                { { .dwEip = dwEip, .dwEax = 0x00000ABC, .dwEcx = 0x00A8B431, .dwEdx = dwEip,
                    .dwEsi = 0x00B6F980 }, szUnknown },
                { { .dwEip = dwEip, .dwEdx = 0x00871E80, .dwEsi = 0x00A9B708 }, szUnknown },
            });
        }
    }
}

// The ID is (Esi - 0x00A9B0C8) / 4 in unsigned 32-bit arithmetic. 0x00A9B708 is 0x640, or 1600,
// bytes past the base, which gives 400. One byte past the base still rounds down to 0. One byte
// before it wraps to 0xFFFFFFFF and gives 1073741823; signed arithmetic would not give that. No
// range check replaces such an ID.
TEST(FaultDiagnosis, ModelIdIsTheUnsignedEntryIndex)
{
    ExpectDiagnoses({
        { { .dwEip = 0x006D1136, .dwEsi = 0x00A9B0C8 },
          "Bad model ID (0) used when attempting to set vehicle model.\r\nRecommendation: Check model exists, is "
          "loaded and is a valid vehicle model." },
        { { .dwEip = 0x006D1136, .dwEsi = 0x00A9B0C9 },
          "Bad model ID (0) used when attempting to set vehicle model.\r\nRecommendation: Check model exists, is "
          "loaded and is a valid vehicle model." },
        { { .dwEip = 0x006D1136, .dwEsi = 0x00A9B708 },
          "Bad model ID (400) used when attempting to set vehicle model.\r\nRecommendation: Check model exists, is "
          "loaded and is a valid vehicle model." },
        { { .dwEip = 0x006D1136, .dwEsi = 0x00A9B0C7 },
          "Bad model ID (1073741823) used when attempting to set vehicle model.\r\nRecommendation: Check model "
          "exists, is loaded and is a valid vehicle model." },
        { { .dwEip = 0x006D1136, .dwEsi = 0x00000000 },
          "Bad model ID (1070961614) used when attempting to set vehicle model.\r\nRecommendation: Check model "
          "exists, is loaded and is a valid vehicle model." },
    });
}

// 0x00000ABC shows both the capital letters and the missing zero padding. Zero still prints one
// digit, and a null pointer gets the same sentence as other values.
TEST(FaultDiagnosis, WantedPointerIsUpperHexWithoutLeadingZeros)
{
    ExpectDiagnoses({
        { { .dwEip = 0x005F87AA, .dwEax = 0x00000ABC },
          "Error while retrieving value from wanted structure (pointer value: 0xABC). Pointer is probably "
          "incorrect.\r\nRecommendation: Make sure player 1 exists." },
        { { .dwEip = 0x005F87AA, .dwEax = 0xFFFFFFFF },
          "Error while retrieving value from wanted structure (pointer value: 0xFFFFFFFF). Pointer is probably "
          "incorrect.\r\nRecommendation: Make sure player 1 exists." },
        { { .dwEip = 0x005F87AA, .dwEax = 0x00000000 },
          "Error while retrieving value from wanted structure (pointer value: 0x0). Pointer is probably "
          "incorrect.\r\nRecommendation: Make sure player 1 exists." },
    });
}

// Edx is compared whole with ten known values, each giving its own word. A value that matches none
// of them gives "entity", so here an unrecognised Edx does not lead to "Unknown". The odd values
// lie next to a known one or share its low bits, which rules out range and partial matches.
TEST(FaultDiagnosis, EntityKindWordComesFromEdx)
{
    struct KindCase {
        uint32_t    dwEdx;
        const char* szExpected;
    };
    const KindCase cases[] = {
        { 0x0086C0A8, "Possible attempt to create unloaded civillian ped.\r\nRecommendation: Check SCM for errors." },
        { 0x0086C120, "Possible attempt to create unloaded cop ped.\r\nRecommendation: Check SCM for errors." },
        { 0x0086C200, "Possible attempt to create unloaded emergency ped.\r\nRecommendation: Check SCM for errors." },
        { 0x0086C358, "Possible attempt to create unloaded ped.\r\nRecommendation: Check SCM for errors." },
        { 0x00871360, "Possible attempt to create unloaded bike.\r\nRecommendation: Check SCM for errors." },
        { 0x00871528, "Possible attempt to create unloaded bmx.\r\nRecommendation: Check SCM for errors." },
        { 0x00871680, "Possible attempt to create unloaded heli.\r\nRecommendation: Check SCM for errors." },
        // The same text as the crash site 0x004C9691.
        { 0x00871E80, szUnloadedVehicle },
        { 0x008721A0, "Possible attempt to create unloaded boat.\r\nRecommendation: Check SCM for errors." },
        { 0x00872370, "Possible attempt to create unloaded train.\r\nRecommendation: Check SCM for errors." },
        { 0x00000000, "Possible attempt to create unloaded entity.\r\nRecommendation: Check SCM for errors." },
        { 0x00871E81, "Possible attempt to create unloaded entity.\r\nRecommendation: Check SCM for errors." },
        { 0x00872371, "Possible attempt to create unloaded entity.\r\nRecommendation: Check SCM for errors." },
        { 0x0086C0A7, "Possible attempt to create unloaded entity.\r\nRecommendation: Check SCM for errors." },
        { 0xFFFFFFFF, "Possible attempt to create unloaded entity.\r\nRecommendation: Check SCM for errors." },
        // A kind value's low bits under other high bits.
        { 0x80871E80, "Possible attempt to create unloaded entity.\r\nRecommendation: Check SCM for errors." },
        { 0x00001E80, "Possible attempt to create unloaded entity.\r\nRecommendation: Check SCM for errors." },
        { 0x0186C0A8, "Possible attempt to create unloaded entity.\r\nRecommendation: Check SCM for errors." },
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "Edx 0x" << std::hex << c.dwEdx);
        // Eip is the same for all rows, so KindCase holds Edx alone and the register set is put
        // together here.
        EXPECT_EQ(Diagnose({ .dwEip = 0x00749B7B, .dwEdx = c.dwEdx }), c.szExpected);
    }
}

// The count leaves out the terminator, so this text needs 157 characters of the block. The next
// longest, the wanted-structure text with all eight hex digits, has 154.
TEST(FaultDiagnosis, LongestDescriptionHas156Characters)
{
    EXPECT_EQ(Diagnose({ .dwEip = 0x00571B73, .dwEsi = 0x00B6F980 }).size(), 156u);
}

TEST(FaultDiagnosis, DirtyBlockHoldsOnlyTheNewDescription)
{
    struct DirtyCase {
        const char*    szBefore;  // what the block held; the block holds no terminator at all when null
        RegisterSet regs;
        const char* szExpected;
    };
    // The rows without a terminator fail if DiagnoseFault writes none of its own. The rows that
    // start with the camera text fail if the new text is appended, or if the longer old text shows
    // through behind it.
    const DirtyCase cases[] = {
        { nullptr, { .dwEip = 0x00534134 }, szIdLimit },
        { nullptr, { .dwEip = 0x12345678 }, szUnknown },
        { szCameraEntity, { .dwEip = 0x00552A07 }, szIplLimit },
        { szCameraEntity, { .dwEip = 0x00571B73, .dwEsi = 0x00B6F97F }, szPlainEntity },
    };
    for (const DirtyCase& c : cases) {
        SCOPED_TRACE(c.szBefore == nullptr ? "block without a terminator" : c.szBefore);
        // The block is built here and not through Diagnose, because each case chooses what it
        // holds beforehand.
        std::unique_ptr<char[]> pszErrorDesc =
            c.szBefore == nullptr ? DirtyBlock(ERROR_DESC_SIZE, 'X') : BlockWithText(ERROR_DESC_SIZE, c.szBefore);
        DiagnoseFault(c.regs, pszErrorDesc.get());
        EXPECT_EQ(TextIn(pszErrorDesc.get(), ERROR_DESC_SIZE), c.szExpected);
    }
}
