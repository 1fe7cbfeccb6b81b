/*
 * Decodes the bytes at the script-command site into a SiteCode, judges from it who holds the site,
 * and builds the bytes that would lead elsewhere. ReadSiteCode comes first; JudgeSite and
 * AimSiteCode work from its result, and ChainEntryFor names the entry that both judging and
 * re-aiming must agree on. The functions for routes and builds stand apart from that path. All of
 * them work on copies of bytes and words, so reading and patching the process is left to the
 * caller.
 */
#include "core/SiteForm.h"

#include <cstring>

#include "core/CodeForms.h"

namespace {

constexpr uint8_t MOV_ECX_REG = 0x8B;         // 8B C8..CF: mov ecx, EAX..EDI
constexpr uint8_t MODRM_ECX_FIRST = 0xC8;
constexpr uint8_t MODRM_ECX_LAST = 0xCF;
constexpr uint8_t CALL_REL32 = 0xE8;
constexpr uint8_t JMP_REL32 = 0xE9;
constexpr uint8_t PUSH_IMM32 = 0x68;
constexpr uint8_t RET = 0xC3;
constexpr uint8_t MOV_EAX_IMM32 = 0xB8;
constexpr uint8_t CALL_EAX[2] = { 0xFF, 0xD0 };
constexpr uint8_t JMP_EAX[2] = { 0xFF, 0xE0 };
constexpr uint8_t JMP_POINTER[2] = { 0xFF, 0x25 };   // jmp [disp32]

// Copied because an operand can lie at an odd offset, where a direct 32-bit read would be
// misaligned.
uint32_t Word32(const uint8_t* pb)
{
    uint32_t dw;
    memcpy(&dw, pb, sizeof dw);
    return dw;
}

// Bytes that are never run, or do nothing when they are: nop and int3.
bool IsPadding(const uint8_t* pb, size_t nFrom)
{
    for (size_t i = nFrom; i < SITE_BYTE_COUNT; ++i)
        if (pb[i] != 0x90 && pb[i] != 0xCC)
            return false;
    return true;
}

// call or jmp rel32 at nAt, padding after it; or a jmp at the first byte whatever follows it, the
// form of the hooking libraries, whose copy of the displaced instruction goes on at the site + 7.
// The bytes after a jump never run: nothing in the game jumps into the middle of its increment.
bool RelativeAt(const uint8_t* pb, size_t nAt, SiteCode& code)
{
    // Only a jump at the first byte is excused from the padding test. A call returns to the bytes
    // after it, so those must do nothing. At offset 2 the instruction ends at byte 7 and no
    // padding is left to test.
    const bool bJumpFirst = nAt == 0 && pb[0] == JMP_REL32;
    if ((pb[nAt] != CALL_REL32 && pb[nAt] != JMP_REL32) || (!bJumpFirst && !IsPadding(pb, nAt + 5)))
        return false;
    code.form = pb[nAt] == CALL_REL32 ? SiteForm::CALL_REL : SiteForm::JUMP_REL;
    code.nTargetAt = nAt + 1;
    code.bHaveTarget = true;
    // The displacement counts from the end of the five-byte instruction. The sum wraps in 32 bits,
    // so backward jumps work: at offset 0, 0xFFFFFFFB (-5) leads to the site itself.
    code.dwTarget = SCRIPT_COMMAND_SITE + static_cast<uint32_t>(nAt) + 5 + Word32(pb + nAt + 1);
    return true;
}

} // namespace

SiteCode ReadSiteCode(const uint8_t* pbSite)
{
    SiteCode code = { SiteForm::UNKNOWN, 0, false, 0, false };
    if (memcmp(pbSite, ORIGINAL_SITE_BYTES, SITE_BYTE_COUNT) == 0) {
        code.form = SiteForm::ORIGINAL;
        return code;
    }
    code.bMovEcx = pbSite[0] == MOV_ECX_REG && pbSite[1] >= MODRM_ECX_FIRST && pbSite[1] <= MODRM_ECX_LAST;
    if (RelativeAt(pbSite, code.bMovEcx ? 2 : 0, code))
        return code;
    // The mov led to no recognised form, so the flag must not stay set in an UNKNOWN result.
    code.bMovEcx = false;
    if (pbSite[0] == PUSH_IMM32 && pbSite[5] == RET && IsPadding(pbSite, 6)) {
        code = { SiteForm::PUSH_RET, 1, true, Word32(pbSite + 1), false };
        return code;
    }
    // Five bytes of mov and two of call fill the site, so there is no padding to test.
    if (pbSite[0] == MOV_EAX_IMM32 && memcmp(pbSite + 5, CALL_EAX, sizeof CALL_EAX) == 0) {
        code = { SiteForm::MOV_EAX_CALL, 1, true, Word32(pbSite + 1), false };
        return code;
    }
    // Of no form chained with: at least the call or jump inside, to name where it leads.
    const JumpFound jump = FindJump(pbSite, SITE_BYTE_COUNT, SCRIPT_COMMAND_SITE, 0, SITE_BYTE_COUNT - 1);
    // The form stays UNKNOWN, for which JudgeSite answers before it looks at the target.
    code.bHaveTarget = jump.kind != JumpKind::NONE && jump.bHaveTarget;
    code.dwTarget = jump.dwTarget;
    return code;
}

// Only the four target bytes change; the opcode, a leading mov ecx and the bytes after stay as the
// other module wrote them. pbOut needs room for SITE_BYTE_COUNT bytes and must not overlap pbSite.
void AimSiteCode(const SiteCode& code, const uint8_t* pbSite, uint32_t dwTarget, uint8_t* pbOut)
{
    memcpy(pbOut, pbSite, SITE_BYTE_COUNT);
    // A rel32 counts from the end of its instruction, the four bytes after its opcode.
    const bool bRelative = code.form == SiteForm::CALL_REL || code.form == SiteForm::JUMP_REL;
    // Reverses the sum in RelativeAt: for a call after mov ecx, nTargetAt is 3 and the instruction
    // ends at site + 7. The other forms hold the address itself.
    const uint32_t dwValue = bRelative ? dwTarget - (SCRIPT_COMMAND_SITE + static_cast<uint32_t>(code.nTargetAt) + 4) : dwTarget;
    memcpy(pbOut + code.nTargetAt, &dwValue, sizeof dwValue);
}

void OwnSiteBytes(uint32_t dwHook, uint8_t* pbOut)
{
    pbOut[0] = MOV_EAX_IMM32;
    memcpy(pbOut + 1, &dwHook, sizeof dwHook);
    memcpy(pbOut + 5, CALL_EAX, sizeof CALL_EAX);
}

// The order matters: scmcrash's own entries are recognised by address before the owner is asked.
// NOT_READ never comes from here; a caller that could not read the bytes must set it.
SiteState JudgeSite(const SiteCode& code, TargetOwner owner, const OwnEntries& own)
{
    if (code.form == SiteForm::ORIGINAL)
        return SiteState::ORIGINAL;
    if (code.form == SiteForm::UNKNOWN)
        return SiteState::UNKNOWN;
    if (code.form == SiteForm::MOV_EAX_CALL && code.dwTarget == own.dwHook)
        return SiteState::OWN;
    // The entry must suit the form: a call rel32 to dwChainEax does not count as chained.
    if (code.dwTarget == ChainEntryFor(code, own))
        return SiteState::CHAINED;
    return owner == TargetOwner::OTHER ? SiteState::FOREIGN : SiteState::UNKNOWN;
}

bool RunsOwnHookAfter(const SiteCode& code, const uint8_t* pbSite)
{
    // nTargetAt is 1 for a jump at the first byte and 3 after a mov ecx. The jump covers just the
    // five bytes of mov eax, imm32, so call eax survives at offset 5.
    return code.form == SiteForm::JUMP_REL && code.nTargetAt == 1 && memcmp(pbSite + 5, CALL_EAX, sizeof CALL_EAX) == 0;
}

// Re-aiming mov eax leaves scmcrash's entry in EAX, so that form needs the entry that sets EAX to
// the chained code's address.
uint32_t ChainEntryFor(const SiteCode& code, const OwnEntries& own)
{
    return code.form == SiteForm::MOV_EAX_CALL ? own.dwChainEax : own.dwChain;
}

// On false, dwTarget is left as it was. The longest form tested takes 7 bytes, within
// ROUTE_ENTRY_BYTES.
bool RouteJumpTarget(const RouteEntry& route, uint32_t dwEntry, uint32_t& dwTarget)
{
    const uint8_t* pb = route.abEntry;
    if (!route.bRead)
        return false;
    if (pb[0] == JMP_REL32)
        dwTarget = dwEntry + 5 + Word32(pb + 1);
    else if ((pb[0] == PUSH_IMM32 && pb[5] == RET) || (pb[0] == MOV_EAX_IMM32 && memcmp(pb + 5, JMP_EAX, sizeof JMP_EAX) == 0))
        dwTarget = Word32(pb + 1);
    else if (memcmp(pb, JMP_POINTER, sizeof JMP_POINTER) == 0 && route.bHavePointed)
        dwTarget = route.dwPointed;
    else
        return false;
    return true;
}

// Supplies the address whose value the caller reads into dwPointed for RouteJumpTarget. dwPointer
// is set only on true.
bool IsJumpThroughPointer(const uint8_t* pbEntry, uint32_t& dwPointer)
{
    if (memcmp(pbEntry, JMP_POINTER, sizeof JMP_POINTER) != 0)
        return false;
    dwPointer = Word32(pbEntry + 2);
    return true;
}

GameBuild BuildOf(const BuildWords& words)
{
    if (words.bHaveV101 && words.dwV101 == BUILD_VALUE_V101_EU)
        return GameBuild::V101_EU;
    if (words.bHaveV10 && words.dwV10 == BUILD_VALUE_V10_US)
        return GameBuild::V10_US;
    if (words.bHaveV10 && words.dwV10 == BUILD_VALUE_V10_EU)
        return GameBuild::V10_EU;
    if (words.bHaveSteam && words.dwSteam == BUILD_VALUE_STEAM)
        return GameBuild::STEAM;
    // A word that was read but matched nothing means an unknown build, not an unread one.
    return words.bHaveV101 || words.bHaveV10 || words.bHaveSteam ? GameBuild::UNKNOWN : GameBuild::NOT_READ;
}

const char* BuildName(GameBuild build)
{
    switch (build) {
    case GameBuild::V10_US:  return "v1.0 US";
    case GameBuild::V10_EU:  return "v1.0 EU";
    case GameBuild::V101_EU: return "v1.01 EU";
    case GameBuild::STEAM:   return "Steam";
    case GameBuild::NOT_READ:
    case GameBuild::UNKNOWN: break;
    }
    return "";
}
