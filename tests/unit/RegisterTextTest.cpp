// The annotated registers: flag names, registers that point into modules, segments, the x87 state
// with its values by tag, and MXCSR.
#include <gtest/gtest.h>

#include "core/RegisterText.h"
#include "TestSnapshots.h"

namespace {

struct FlagCase {
    uint32_t    dwEflags;
    const char* szNames;
};

// For example, 0x246 has bits 1, 2, 6 and 9 set: bit 1 is reserved and gets no name, the others
// are PF, ZF and IF. Bits 12 and 13 hold the I/O privilege level, a number and not a flag, so
// 0x3202 gives only IF.
const FlagCase g_flagCases[] = {
    { 0x00000000, "" },
    { 0x00000202, "IF" },
    { 0x00000246, "PF ZF IF" },
    { 0x00010A93, "CF AF SF IF OF RF" },
    { 0x00003202, "IF" },
    { 0x00001802, "OF" },
    { 0x003F7FD5, "CF PF AF ZF SF TF IF DF OF NT RF VM AC VIF VIP ID" },
    { 0xFFC08002, "" },            // reserved bits only
};

TEST(FlagNames, NamesTheSetFlagsInBitOrder)
{
    for (const FlagCase& c : g_flagCases) {
        char szNames[96];
        // Fills the buffer so that the terminator has to come from FlagNames, also when no flag is
        // set and the text is empty.
        memset(szNames, '#', sizeof szNames);
        FlagNames(szNames, sizeof szNames, c.dwEflags);
        EXPECT_STREQ(szNames, c.szNames) << std::hex << c.dwEflags;
    }
}

// ST0 1.5, ST1 -2.5 (zero tag is not set for it), ST2 0 with the zero tag, the rest empty; TOP 5.
std::unique_ptr<CrashSnapshot> RegisterSnapshot()
{
    std::unique_ptr<CrashSnapshot> pSnap = PartSnapshot();
    RegisterFacts& regs = pSnap->registers;
    // EBX, ESI, EBP and ESP point into none of the snapshot's modules, so the annotated list must
    // leave them out.
    regs.general = { .dwEip = 0x00571B73, .dwEax = 0x10000010, .dwEbx = 0x00000001, .dwEcx = 0x7B601234,
                     .dwEdx = 0x00401000, .dwEsi = 0x02000000, .dwEdi = 0x11000000, .dwEbp = 0x0019FF00,
                     .dwEsp = 0x0019FE00 };
    regs.dwEflags = 0x00000246;
    // The order is CS, DS, ES, FS, GS, SS, as the report prints them.
    const uint16_t awSegments[] = { 0x0023, 0x002B, 0x002B, 0x0053, 0x002B, 0x002B };
    memcpy(regs.awSegments, awSegments, sizeof awSegments);
    regs.bHaveX87 = true;
    regs.x87.wControl = 0x037F;
    // TOP is in bits 11 to 13: 0x2800 >> 11 is 5, so ST0 is the physical register R5. The tag word
    // goes by physical register, two bits each, while abStack goes by ST number.
    regs.x87.wStatus = 0x2800;
    regs.x87.wTag = 0x13FF;   // R5 valid, R6 zero, R7 valid: ST0, ST1, ST2
    // Little-endian 80-bit values. Exponent 0x3FFF is 2^0 and the top mantissa byte 0xC0 is 1.5.
    // Below, 0xC000 is the sign with exponent 0x4000, or 2^1, and 0xA0 is 1.25, which makes -2.5.
    const uint8_t abOneAndAHalf[10] = { 0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x3F };
    const uint8_t abMinusTwoAndAHalf[10] = { 0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0 };
    memcpy(regs.x87.abStack[0], abOneAndAHalf, 10);
    memcpy(regs.x87.abStack[2], abMinusTwoAndAHalf, 10);   // tagged zero, shown as its bytes say
    regs.bHaveMxcsr = true;
    regs.dwMxcsr = 0x00003F80;
    return pSnap;
}

TEST(ComposeRegisters, AnnotatesEveryPart)
{
    const std::string strExpected =
        "\r\n"
        "Registers, annotated\r\n"
        "  EAX:            0x10000010, scripts\\foo.asi+0x10\r\n"
        "  ECX:            0x7B601234, C:\\windows\\system32\\kernel32.dll+0x1234\r\n"
        "  EDX:            0x00401000, gta_sa.exe+0x1000\r\n"
        "  EDI:            0x11000000, plugins\\bar.dll+0x0\r\n"
        "  EIP:            0x00571B73, gta_sa.exe+0x171B73 CEntity::RegisterReference+0x3\r\n"
        "  EFLAGS:         0x00000246 (PF ZF IF)\r\n"
        "  Segments:       CS 0023 DS 002B ES 002B FS 0053 GS 002B SS 002B\r\n"
        "  x87:            control 037F, status 2800 (top 5), tag 13FF\r\n"
        "  ST0:            1.5\r\n"
        "  ST1:            0\r\n"
        "  ST2:            -2.5\r\n"
        "  ST3:            empty\r\n"
        "  ST4:            empty\r\n"
        "  ST5:            empty\r\n"
        "  ST6:            empty\r\n"
        "  ST7:            empty\r\n"
        "  MXCSR:          0x00003F80\r\n";
    EXPECT_EQ(ComposePart(ComposeRegisters, *RegisterSnapshot()), strExpected);
}

TEST(ComposeRegisters, SaysWhatTheContextDidNotHold)
{
    std::unique_ptr<CrashSnapshot> pSnap = RegisterSnapshot();
    // Only the flag is cleared and the x87 values stay in the snapshot, so the text has to go by
    // the flag. The last loop checks that no stack line slips through.
    pSnap->registers.bHaveX87 = false;
    pSnap->registers.bHaveMxcsr = false;
    // All general registers become 0, which no module holds, so one line takes the place of the
    // list.
    pSnap->registers.general = {};
    pSnap->registers.dwEflags = 0;
    const std::vector<std::string> vstrLines = PartLines(ComposePart(ComposeRegisters, *pSnap));
    for (const char* szLine : { "  (none points into a module or the game's data)", "  EFLAGS:         0x00000000 (none set)",
                                "  x87:            not in the context", "  MXCSR:          not in the context" })
        EXPECT_NE(std::find(vstrLines.begin(), vstrLines.end(), szLine), vstrLines.end()) << szLine;
    for (const std::string& strLine : vstrLines)
        EXPECT_EQ(strLine.find("ST0"), std::string::npos) << strLine;
}

} // namespace
