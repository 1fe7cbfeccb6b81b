#include "core/RegisterText.h"

#include <cstring>

#include "core/ExtendedFloat.h"
#include "core/Modules.h"
#include "core/TextFormat.h"

namespace {

struct FlagBit {
    uint32_t    dwMask;
    const char* szName;
};

// In the order of their bits.
const FlagBit g_flagBits[] = {
    { 0x00000001, "CF" }, { 0x00000004, "PF" }, { 0x00000010, "AF" }, { 0x00000040, "ZF" },
    { 0x00000080, "SF" }, { 0x00000100, "TF" }, { 0x00000200, "IF" }, { 0x00000400, "DF" },
    { 0x00000800, "OF" }, { 0x00004000, "NT" }, { 0x00010000, "RF" }, { 0x00020000, "VM" },
    { 0x00040000, "AC" }, { 0x00080000, "VIF" }, { 0x00100000, "VIP" }, { 0x00200000, "ID" },
};
constexpr uint32_t IOPL_SHIFT = 12;

const char* const g_aszGeneral[] = { "EAX", "EBX", "ECX", "EDX", "ESI", "EDI", "EBP", "ESP", "EIP" };
const char* const g_aszTags[] = { "valid", "zero", "special", "empty" };
static_assert(sizeof g_aszGeneral / sizeof g_aszGeneral[0] == sizeof RegisterFacts{}.adwGeneral / sizeof(uint32_t));

void Append(char* pszBuf, size_t nSize, const char* szText)
{
    const size_t nLength = strlen(pszBuf);
    FormatText(pszBuf + nLength, nSize - nLength, "%s%s", nLength == 0 ? "" : " ", szText);
}

void ComposePointers(TextSink& sink, const CrashSnapshot& snap, const RegisterFacts& regs)
{
    bool bAny = false;
    for (size_t i = 0; i < sizeof g_aszGeneral / sizeof g_aszGeneral[0]; ++i) {
        if (FindModule(snap.aModules, snap.nModules, regs.adwGeneral[i]) == nullptr)
            continue;
        char szWhere[LINE_SIZE / 2];
        ModuleOffsetText(szWhere, sizeof szWhere, snap, regs.adwGeneral[i]);
        Line(sink, "  %s:            0x%08X, %s", g_aszGeneral[i], regs.adwGeneral[i], szWhere);
        bAny = true;
    }
    if (!bAny)
        Line(sink, "  (no register points into a module)");
}

void ComposeX87(TextSink& sink, const X87State& x87)
{
    const unsigned nTop = (x87.wStatus >> 11) & 7;
    Line(sink, "  x87:            control 0x%04X, status 0x%04X (top %u), tag 0x%04X", x87.wControl, x87.wStatus, nTop,
         x87.wTag);
    for (unsigned i = 0; i < X87_REGISTERS; ++i) {
        const unsigned nTag = (x87.wTag >> (2 * ((nTop + i) % X87_REGISTERS))) & 3;
        if (nTag == 3) {
            Line(sink, "  ST%u:            empty", i);
            continue;
        }
        char szValue[64];
        FormatExtended(szValue, sizeof szValue, x87.abStack[i]);
        Line(sink, "  ST%u:            %s (%s)", i, szValue, g_aszTags[nTag]);
    }
}

} // namespace

void FlagNames(char* pszBuf, size_t nSize, uint32_t dwEflags)
{
    pszBuf[0] = '\0';
    for (const FlagBit& flag : g_flagBits) {
        if ((dwEflags & flag.dwMask) != 0)
            Append(pszBuf, nSize, flag.szName);
        // IOPL sits between OF and NT, in bit order.
        if (flag.dwMask == 0x00000800 && ((dwEflags >> IOPL_SHIFT) & 3) != 0) {
            char szIopl[8];
            FormatText(szIopl, sizeof szIopl, "IOPL=%u", (dwEflags >> IOPL_SHIFT) & 3);
            Append(pszBuf, nSize, szIopl);
        }
    }
}

void ComposeRegisters(TextSink& sink, const CrashSnapshot& snap)
{
    const RegisterFacts& regs = snap.detail.registers;
    EmptyLine(sink);
    Line(sink, "Registers (those into a module, flags, segments, x87, SSE)");
    ComposePointers(sink, snap, regs);

    char szFlags[96];
    FlagNames(szFlags, sizeof szFlags, regs.dwEflags);
    Line(sink, "  EFLAGS:         0x%08X (%s)", regs.dwEflags, szFlags[0] != '\0' ? szFlags : "none set");

    const uint16_t* pw = regs.awSegments;
    Line(sink, "  Segments:       CS 0x%04X  DS 0x%04X  ES 0x%04X  FS 0x%04X  GS 0x%04X  SS 0x%04X", pw[0], pw[1], pw[2],
         pw[3], pw[4], pw[5]);

    if (regs.bHaveX87)
        ComposeX87(sink, regs.x87);
    else
        Line(sink, "  x87:            not in the context");
    if (regs.bHaveMxcsr)
        Line(sink, "  MXCSR:          0x%08X", regs.dwMxcsr);
    else
        Line(sink, "  MXCSR:          not in the context");
}
