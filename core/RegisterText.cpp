/*
 * Writes the annotated register part: general registers that point somewhere known, then flags,
 * segments, x87 and MXCSR. The values come from the snapshot's register record, and PointerPlaces
 * supplies the meaning of the general ones. Floating-point state is optional in the context, and
 * its absence is stated.
 */
#include "core/RegisterText.h"

#include <cstring>

#include "core/ExtendedFloat.h"
#include "core/PointerPlaces.h"
#include "core/TextFormat.h"

namespace {

// The flags' names by bit, "" for the bits that have none; I/O privilege bits 12 and 13 too.
const char g_aszFlagNames[][4] = { "CF", "", "PF", "", "AF", "", "ZF", "SF", "TF", "IF", "DF",
                                   "OF", "", "", "NT", "", "RF", "VM", "AC", "VIF", "VIP", "ID" };

void ComposePointers(TextSink& sink, const CrashSnapshot& snap, const RegisterFacts& regs)
{
    bool bAny = false;
    for (const GeneralRegister& reg : GENERAL_REGISTERS) {
        // The table holds a pointer to member for each register, which is applied here to this
        // snapshot's values.
        const uint32_t dwValue = regs.general.*reg.pdwValue;
        char szWhere[LINE_SIZE / 2];
        if (!PointerPlaces(szWhere, sizeof szWhere, snap, dwValue))
            continue;
        Line(sink, "  %s:            0x%08X, %s", reg.szName, dwValue, szWhere);
        bAny = true;
    }
    if (!bAny)
        Line(sink, "  (none points into a module or the game's data)");
}

void ComposeX87(TextSink& sink, const X87State& x87)
{
    // The top of the stack is held in bits 11 to 13 of the status word: status 0x3800 gives 7.
    const unsigned nTop = (x87.wStatus >> 11) & 7;
    Line(sink, "  x87:            control %04X, status %04X (top %u), tag %04X", x87.wControl, x87.wStatus, nTop, x87.wTag);
    // Tags are stored by physical register, while abStack is read by ST number. With top 6, ST3 is
    // physical register (6 + 3) % 8 = 1, whose tag is in bits 2 and 3.
    for (unsigned i = 0; i < X87_REGISTERS; ++i) {
        // The tag of the physical register that is STi: 3 is empty.
        const unsigned nTag = (x87.wTag >> (2 * ((nTop + i) % X87_REGISTERS))) & 3;
        if (nTag == 3) {
            Line(sink, "  ST%u:            empty", i);
            continue;
        }
        char szValue[64];
        FormatExtended(szValue, sizeof szValue, x87.abStack[i]);
        Line(sink, "  ST%u:            %s", i, szValue);
    }
}

} // namespace

void FlagNames(char* pszBuf, size_t nSize, uint32_t dwEflags)
{
    pszBuf[0] = '\0';
    for (size_t i = 0; i < sizeof g_aszFlagNames / sizeof g_aszFlagNames[0]; ++i) {
        const size_t nLength = strlen(pszBuf);
        // Unnamed bits are skipped even when set: 0x246 has bits 1, 2, 6 and 9, and gives "PF ZF
        // IF". The length is measured anew for each bit, so a name lands after the previous one.
        if ((dwEflags >> i & 1) != 0 && g_aszFlagNames[i][0] != '\0')
            FormatText(pszBuf + nLength, nSize - nLength, "%s%s", nLength == 0 ? "" : " ", g_aszFlagNames[i]);
    }
}

void ComposeRegisters(TextSink& sink, const CrashSnapshot& snap)
{
    const RegisterFacts& regs = snap.registers;
    EmptyLine(sink);
    Line(sink, "Registers, annotated");
    ComposePointers(sink, snap, regs);

    // All sixteen names with their spaces take 49 characters, so the buffer holds any combination.
    char szFlags[96];
    FlagNames(szFlags, sizeof szFlags, regs.dwEflags);
    Line(sink, "  EFLAGS:         0x%08X (%s)", regs.dwEflags, szFlags[0] != '\0' ? szFlags : "none set");

    // The labels are fixed by position, so awSegments must be filled in the order CS, DS, ES, FS,
    // GS, SS.
    const uint16_t* pw = regs.awSegments;
    Line(sink, "  Segments:       CS %04X DS %04X ES %04X FS %04X GS %04X SS %04X", pw[0], pw[1], pw[2], pw[3], pw[4],
         pw[5]);

    if (regs.bHaveX87)
        ComposeX87(sink, regs.x87);
    else
        Line(sink, "  x87:            not in the context");
    if (regs.bHaveMxcsr)
        Line(sink, "  MXCSR:          0x%08X", regs.dwMxcsr);
    else
        Line(sink, "  MXCSR:          not in the context");
}
