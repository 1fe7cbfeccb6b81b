// The report text: the exception-code line, the report proper and the opcode parameter dump. The
// golden reports are written out whole, byte for byte as the box and the file will show them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/ReportText.h"
#include "TestBuffers.h"

namespace {

// Gives opcode 0000, an empty thread name and thread address 0. Opcode 0 has no parameter dump, so
// a report on this record ends with its last-opcode line.
const LastCommandRecord g_noCommand = {};

// The report around a given description, each buffer on the heap at exactly its documented size
// and dirty beforehand.
std::string ComposeWithDescription(const std::string& strDesc, uint32_t dwExceptionCode, const RegisterSet& regs,
                                   const LastCommandRecord& lastCommand, const uint32_t* pSlots)
{
    std::unique_ptr<char[]> code = DirtyBlock(CODE_LINE_SIZE);
    // The description is put in beforehand, so the composing step must leave it as it is. In
    // Report this block starts dirty instead, because the diagnosis has to write it.
    std::unique_ptr<char[]> pszErrorDesc = BlockWithText(ERROR_DESC_SIZE, strDesc);
    std::unique_ptr<char[]> szErrorString = DirtyBlock(ERROR_STRING_SIZE);
    std::unique_ptr<char[]> szOpcodeParamDump = DirtyBlock(OPCODE_DUMP_SIZE);
    // The order of the four buffers is fixed: code line, description, report, parameter dump. Only
    // the report is returned; the others are working space that ends with this call.
    ComposeAroundDescription({ code.get(), pszErrorDesc.get(), szErrorString.get(), szOpcodeParamDump.get() },
                             dwExceptionCode, regs, lastCommand, pSlots);
    return TextIn(szErrorString.get(), ERROR_STRING_SIZE);
}

// The whole report as the crash filter builds it, the diagnosis included.
std::string Report(uint32_t dwExceptionCode, const RegisterSet& regs, const LastCommandRecord& lastCommand,
                   const uint32_t* pSlots)
{
    std::unique_ptr<char[]> code = DirtyBlock(CODE_LINE_SIZE);
    std::unique_ptr<char[]> pszErrorDesc = DirtyBlock(ERROR_DESC_SIZE);
    std::unique_ptr<char[]> szErrorString = DirtyBlock(ERROR_STRING_SIZE);
    std::unique_ptr<char[]> szOpcodeParamDump = DirtyBlock(OPCODE_DUMP_SIZE);
    // Unlike ComposeWithDescription, this takes no text: the description comes out of the
    // registers and the other facts passed in.
    ComposeWholeReport({ code.get(), pszErrorDesc.get(), szErrorString.get(), szOpcodeParamDump.get() }, dwExceptionCode,
                       regs, lastCommand, pSlots);
    return TextIn(szErrorString.get(), ERROR_STRING_SIZE);
}

LastCommandRecord Command(uint32_t pThread, uint16_t wOpcode, const char* szName)
{
    LastCommandRecord lastCommand = {};
    lastCommand.pLastThread = pThread;
    lastCommand.wLastOpcode = wOpcode;
    // strncpy fills a shorter name up with zeros, but a name of THREAD_NAME_LENGTH characters gets
    // no terminator. That is a valid record here, so code that reads the name has to stop at that
    // length.
    strncpy(lastCommand.szLastThreadName, szName, THREAD_NAME_LENGTH);
    return lastCommand;
}

std::string CodeLine(uint32_t dwExceptionCode)
{
    std::unique_ptr<char[]> code = DirtyBlock(CODE_LINE_SIZE);
    ExceptionCodeLine(code.get(), dwExceptionCode);
    return TextIn(code.get(), CODE_LINE_SIZE);
}

std::string Hex4(uint16_t wValue)
{
    // Four digits and the terminator take five bytes; a 16-bit value never needs more digits.
    char sz[8];
    snprintf(sz, sizeof sz, "%04X", static_cast<unsigned>(wValue));
    return sz;
}

bool EndsWith(const std::string& strText, const std::string& strEnd)
{
    // The length is compared first, because the subtraction would wrap for a text shorter than the
    // end looked for.
    return strText.size() >= strEnd.size() && strText.compare(strText.size() - strEnd.size(), strEnd.size(), strEnd) == 0;
}

} // namespace

TEST(ReportText, ExceptionCodeLineNamesSixCodes)
{
    struct CodeCase {
        uint32_t    dwCode;
        const char* szExpected;
    };
    // The digits are lowercase and not padded, so code 0 is written 0x0. A code without a name
    // still gets its number, followed by UNKNOWN, and each line carries its own line end.
    const CodeCase cases[] = {
        { 0xC0000005, "0xc0000005 (EXCEPTION_ACCESS_VIOLATION)\r\n" },
        { 0xC000001D, "0xc000001d (EXCEPTION_ILLEGAL_INSTRUCTION)\r\n" },
        { 0xC000008F, "0xc000008f (EXCEPTION_FLT_INEXACT_RESULT)\r\n" },
        { 0xC0000093, "0xc0000093 (EXCEPTION_FLT_UNDERFLOW)\r\n" },
        { 0xC0000094, "0xc0000094 (EXCEPTION_INT_DIVIDE_BY_ZERO)\r\n" },
        { 0xC0000095, "0xc0000095 (EXCEPTION_INT_OVERFLOW)\r\n" },
        { 0xE046525A, "0xe046525a (SCMCRASH_GAME_FROZE)\r\n" },   // no exception: a freeze
        // Between the named codes, next to them and far away from them.
        { 0xC0000090, "0xc0000090 (UNKNOWN)\r\n" },
        { 0xC0000004, "0xc0000004 (UNKNOWN)\r\n" },
        { 0xC0000096, "0xc0000096 (UNKNOWN)\r\n" },
        { 0xC000001C, "0xc000001c (UNKNOWN)\r\n" },
        { 0x80000003, "0x80000003 (UNKNOWN)\r\n" },
        { 0x40000005, "0x40000005 (UNKNOWN)\r\n" },
        { 0x00000000, "0x0 (UNKNOWN)\r\n" },
        { 0xFFFFFFFF, "0xffffffff (UNKNOWN)\r\n" },
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.szExpected);
        EXPECT_EQ(CodeLine(c.dwCode), c.szExpected);
    }
}

TEST(ReportText, LongestCodeLineHas44Characters)
{
    // This is the longest name: 10 characters for 0xc000001d, a space, 31 for the name in its
    // brackets and 2 for the line end make 44.
    EXPECT_EQ(CodeLine(0xC000001D).size(), 44u);
}

TEST(ReportText, AppendFormatAppendsTheFormattedText)
{
    // The block already holds text, so the new text must start at its terminator and not at the
    // start of the block.
    std::unique_ptr<char[]> pszDest = BlockWithText(32, "Code: ");
    AppendFormat(pszDest.get(), "%d-%s-0x%x", -42, "ab", 0xBEEFu);
    EXPECT_EQ(TextIn(pszDest.get(), 32), "Code: -42-ab-0xbeef");
}

TEST(ReportText, AppendFormatCutsAt499Characters)
{
    struct LengthCase {
        size_t nFormatted;
        size_t nAppended;
    };
    // The lengths lie on both sides of the limit. The limit applies to the formatted text alone:
    // with 500 characters formatted, the result is the 6 of the prefix plus 499, and the last one
    // is dropped.
    const LengthCase cases[] = {
        { 0, 0 }, { 1, 1 }, { 498, 498 }, { 499, 499 }, { 500, 499 }, { 501, 499 }, { 1000, 499 },
    };
    const std::string strPrefix = "Code: ";
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nFormatted << " characters formatted");
        std::string strValue;
        // The letters cycle, so a character lost, doubled or moved within the text changes the
        // result; a run of one letter would hide it.
        for (size_t n = 0; n < c.nFormatted; ++n)
            strValue += static_cast<char>('a' + n % 26);
        // Room for the prefix, 499 characters and the terminator, not a byte more.
        const size_t nSize = strPrefix.size() + 500;
        std::unique_ptr<char[]> pszDest = BlockWithText(nSize, strPrefix);
        AppendFormat(pszDest.get(), "%s", strValue.c_str());
        EXPECT_EQ(TextIn(pszDest.get(), nSize), strPrefix + strValue.substr(0, c.nAppended));
    }
}

TEST(ReportText, AllZeroRecordGivesUnknownAndNoParamDump)
{
    // The slots are readable here, so the missing dump comes from opcode 0 and not from a failed
    // read.
    std::unique_ptr<uint32_t[]> pSlots = ParamSlots({});
    EXPECT_EQ(Report(0, RegisterSet{}, g_noCommand, pSlots.get()),
              "GTA:SA Crashed, Debug Info Follows:\r\n"
              "\r\n"
              "GTA Info:\r\n"
              "\r\n"
              "Error: Unknown\r\n"
              "\r\n"
              "Assembly Info:\r\n"
              "\r\n"
              "Exception At Address: 0x00000000\r\n"
              "Exception Code: 0x0 (UNKNOWN)\r\n"
              "\r\n"
              "Registers:\r\n"
              "EAX: 0x00000000\tEBX: 0x00000000\r\n"
              "ECX: 0x00000000\tEDX: 0x00000000\r\n"
              "ESI: 0x00000000\tEDI: 0x00000000\r\n"
              "EBP: 0x00000000\tESP: 0x00000000\r\n"
              "\r\n"
              "Last Opcode: 0000 in thread '' (0x0)\r\n");
}

TEST(ReportText, CameraCrashWithParamDump)
{
    // The values are in the order EIP, EAX, EBX, ECX, EDX, ESI, EDI, EBP, ESP. EIP appears only as
    // the exception address; the register list starts with EAX.
    const RegisterSet regs = { 0x00571B73, 0x0000000A, 0x00B7CD98, 0x00000001, 0x0177FE10,
                               0x00B6F980, 0x00A8B5C0, 0x0177FDE4, 0x0177FDB0 };
    // Slots are raw 32-bit words. Opcode 009A reads the first two as signed integers and the other
    // three as single-precision floats, so floats are stored by their bits and -3 by its two's
    // complement.
    std::unique_ptr<uint32_t[]> pSlots =
        ParamSlots({ 5, static_cast<uint32_t>(-3), SingleBits(1.5f), SingleBits(2.0f), SingleBits(-0.25f) });
    // Number formats differ from line to line: registers have eight uppercase digits with leading
    // zeros, the exception code is lowercase, and the thread address is uppercase without leading
    // zeros.
    EXPECT_EQ(Report(0xC0000005, regs, Command(0x00A8B5C0, 0x009A, "intro"), pSlots.get()),
              "GTA:SA Crashed, Debug Info Follows:\r\n"
              "\r\n"
              "GTA Info:\r\n"
              "\r\n"
              "Error: Inexistant entity referenced by camera.\r\n"
              "Recommendation: Check entity with camera attached exists (note: the SCM should create the player "
              "in the first run).\r\n"
              "\r\n"
              "Assembly Info:\r\n"
              "\r\n"
              "Exception At Address: 0x00571B73\r\n"
              "Exception Code: 0xc0000005 (EXCEPTION_ACCESS_VIOLATION)\r\n"
              "\r\n"
              "Registers:\r\n"
              "EAX: 0x0000000A\tEBX: 0x00B7CD98\r\n"
              "ECX: 0x00000001\tEDX: 0x0177FE10\r\n"
              "ESI: 0x00B6F980\tEDI: 0x00A8B5C0\r\n"
              "EBP: 0x0177FDE4\tESP: 0x0177FDB0\r\n"
              "\r\n"
              "Last Opcode: 009A in thread 'intro' (0xA8B5C0)\r\n"
              "Opcode Param Dump\r\n"
              "5 -3 1.5 2 -0.25");
}

TEST(ReportText, MultiLineDescriptionMovesLaterLinesDown)
{
    // Each register has its own value from 1 to 8, so two of them swapped in the text would show.
    const RegisterSet regs = { 0x00465F3F, 0x00000001, 0x00000002, 0x00000003, 0x00000004,
                               0x00000005, 0x00000006, 0x00000007, 0x00000008 };
    // The slots hold values, but opcode 00A4 has no dump, so none of them may appear after the
    // last-opcode line.
    std::unique_ptr<uint32_t[]> pSlots = ParamSlots({ 1, 2, 3, 4, 5 });
    EXPECT_EQ(ComposeWithDescription("First line.\r\nSecond line.\r\nThird line.", 0xC0000094, regs,
                                     Command(0x00A8B430, 0x00A4, "main"), pSlots.get()),
              "GTA:SA Crashed, Debug Info Follows:\r\n"
              "\r\n"
              "GTA Info:\r\n"
              "\r\n"
              "Error: First line.\r\n"
              "Second line.\r\n"
              "Third line.\r\n"
              "\r\n"
              "Assembly Info:\r\n"
              "\r\n"
              "Exception At Address: 0x00465F3F\r\n"
              "Exception Code: 0xc0000094 (EXCEPTION_INT_DIVIDE_BY_ZERO)\r\n"
              "\r\n"
              "Registers:\r\n"
              "EAX: 0x00000001\tEBX: 0x00000002\r\n"
              "ECX: 0x00000003\tEDX: 0x00000004\r\n"
              "ESI: 0x00000005\tEDI: 0x00000006\r\n"
              "EBP: 0x00000007\tESP: 0x00000008\r\n"
              "\r\n"
              "Last Opcode: 00A4 in thread 'main' (0xA8B430)\r\n");
}

TEST(ReportText, LastOpcodeLineShowsTheRecord)
{
    struct RecordCase {
        LastCommandRecord lastCommand;
        const char*       szExpected;
    };
    // The opcode is padded to four digits and the thread address is not: 0x0ABC becomes 0ABC, but
    // 0x0000000A becomes 0xA. None of these opcodes has a dump, so the line closes the report and
    // can be compared as its end.
    const RecordCase cases[] = {
        { Command(0x00000000, 0x0000, ""), "\r\nLast Opcode: 0000 in thread '' (0x0)\r\n" },
        { Command(0x00A8B430, 0x0001, "main"), "\r\nLast Opcode: 0001 in thread 'main' (0xA8B430)\r\n" },
        { Command(0x00A8B5C0, 0x8002, "x"), "\r\nLast Opcode: 8002 in thread 'x' (0xA8B5C0)\r\n" },
        { Command(0xFFFFFFFF, 0xFFFF, "1234567"), "\r\nLast Opcode: FFFF in thread '1234567' (0xFFFFFFFF)\r\n" },
        { Command(0x0000000A, 0x0ABC, "noname"), "\r\nLast Opcode: 0ABC in thread 'noname' (0xA)\r\n" },
    };
    std::unique_ptr<uint32_t[]> pSlots = ParamSlots({});
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.szExpected);
        std::string strReport = Report(0xC0000005, RegisterSet{}, c.lastCommand, pSlots.get());
        EXPECT_TRUE(EndsWith(strReport, c.szExpected)) << strReport;
    }
}

TEST(ReportText, EightCharacterNameShownWholeAndAlone)
{
    // The record lies among bytes that are not NUL, and its name has no terminator of its own.
    struct {
        LastCommandRecord lastCommand;
        char              szAfter[8];
    } memory;
    // Any read past the eight characters of the name meets a Z instead of a zero that would end it
    // by luck, and the Z would show up before the closing quote.
    memset(&memory, 'Z', sizeof memory);
    memory.lastCommand.pLastThread = 0x00A8B5C0;
    memory.lastCommand.wLastOpcode = 0x0001;
    // Copies the eight letters without the literal's own terminator.
    memcpy(memory.lastCommand.szLastThreadName, "ABCDEFGH", THREAD_NAME_LENGTH);

    std::unique_ptr<uint32_t[]> pSlots = ParamSlots({});
    std::string strReport = Report(0xC0000005, RegisterSet{}, memory.lastCommand, pSlots.get());
    EXPECT_TRUE(EndsWith(strReport, "\r\nLast Opcode: 0001 in thread 'ABCDEFGH' (0xA8B5C0)\r\n")) << strReport;
}

TEST(ReportText, FiveOpcodesDumpTheirSlots)
{
    struct DumpCase {
        uint16_t    wOpcode;
        uint32_t    dwSlots[SCRIPT_PARAM_SLOTS];
        const char* szExpected;
    };
    // Opcode 0002 and 00A6 show slot 0 alone, 009A all five, 00A5 and 00A7 the first four. The
    // slots not shown hold values too, so that reading one too many would change the text.
    // Integers are signed: 0x80000000 is -2147483648. Floats have at most six significant digits,
    // so -1.17549435e-38 is cut to -1.17549e-38.
    const DumpCase cases[] = {
        { 0x0002, { static_cast<uint32_t>(-1), 7, 7, 7, 7 }, "-1" },
        { 0x0002, { 0x80000000, 0, 0, 0, 0 }, "-2147483648" },
        { 0x009A, { 5, static_cast<uint32_t>(-3), SingleBits(1.5f), SingleBits(2.0f), SingleBits(-0.25f) },
          "5 -3 1.5 2 -0.25" },
        // The widest dump: the longest integers and the longest single-precision forms.
        { 0x009A, { 0x80000000, 0x80000000, SingleBits(-1.17549435e-38f), SingleBits(-1.17549435e-38f),
                    SingleBits(-1.17549435e-38f) },
          "-2147483648 -2147483648 -1.17549e-38 -1.17549e-38 -1.17549e-38" },
        { 0x00A5, { 12, SingleBits(2488.5f), SingleBits(-1666.75f), SingleBits(13.25f), 99 },
          "12 2488.5 -1666.75 13.25" },
        // Only slot 0, though the neighbouring opcodes dump four slots.
        { 0x00A6, { 9, SingleBits(1.5f), SingleBits(2.0f), SingleBits(3.0f), 4 }, "9" },
        { 0x00A7, { 0x7FFFFFFF, SingleBits(1e10f), SingleBits(-3.4e-05f), SingleBits(0.0f), 4 },
          "2147483647 1e+10 -3.4e-05 0" },
    };
    for (const DumpCase& c : cases) {
        SCOPED_TRACE(c.szExpected);
        std::unique_ptr<uint32_t[]> pSlots =
            ParamSlots({ c.dwSlots[0], c.dwSlots[1], c.dwSlots[2], c.dwSlots[3], c.dwSlots[4] });
        std::unique_ptr<char[]> szOpcodeParamDump = DirtyBlock(OPCODE_DUMP_SIZE);
        // The result says whether the opcode has a dump at all.
        EXPECT_TRUE(ComposeParamDump(szOpcodeParamDump.get(), c.wOpcode, pSlots.get()));
        EXPECT_EQ(TextIn(szOpcodeParamDump.get(), OPCODE_DUMP_SIZE), c.szExpected);
    }
}

TEST(ReportText, ReportEndsWithTheParamDumpAndNoLineEnd)
{
    std::unique_ptr<uint32_t[]> pSlots = ParamSlots({ static_cast<uint32_t>(-1) });
    // The dump comes last and is not closed by a line end, unlike the last-opcode line, which
    // closes a report without a dump.
    std::string strReport = Report(0xC0000005, RegisterSet{}, Command(0x00A8B430, 0x0002, "main"), pSlots.get());
    EXPECT_TRUE(EndsWith(strReport, "\r\nLast Opcode: 0002 in thread 'main' (0xA8B430)\r\nOpcode Param Dump\r\n-1"))
        << strReport;
}

TEST(ReportText, UnreadableSlotsAreSaidInPlaceOfTheValues)
{
    // These are the five opcodes with a dump. Each must keep the dump heading and put the message
    // where its values would be.
    const uint16_t awOpcodes[] = { 0x0002, 0x009A, 0x00A5, 0x00A6, 0x00A7 };
    for (uint16_t wOpcode : awOpcodes) {
        SCOPED_TRACE(wOpcode);
        // A null slot pointer means that the slots could not be read.
        std::string strReport = Report(0xC0000005, RegisterSet{}, Command(0x00A8B430, wOpcode, "main"), nullptr);
        const std::string strLastLine = "\r\nLast Opcode: " + Hex4(wOpcode) + " in thread 'main' (0xA8B430)\r\n";
        EXPECT_TRUE(EndsWith(strReport, strLastLine +
                                            "Opcode Param Dump\r\n"
                                            "(the parameter slots at 0x00A43C78 could not be read)"))
            << strReport;
    }
    // An opcode without a dump has nothing to say about them.
    std::string strReport = Report(0xC0000005, RegisterSet{}, Command(0x00A8B430, 0x0001, "main"), nullptr);
    EXPECT_TRUE(EndsWith(strReport, "\r\nLast Opcode: 0001 in thread 'main' (0xA8B430)\r\n")) << strReport;
}

TEST(ReportText, OtherOpcodeWordsHaveNoParamDump)
{
    // All 16 bits count: a word with its top bit set matches none of the five.
    struct NoDumpCase {
        uint16_t    wOpcode;
        const char* szLastLine;
    };
    // The words include direct neighbours of the five, such as 0099 and 009B, and words that share
    // their low byte, such as 0102 and 8002 with 0002. Comparing only the low byte would give
    // those a dump.
    const NoDumpCase cases[] = {
        { 0x0000, "\r\nLast Opcode: 0000 in thread 'main' (0xA8B430)\r\n" },
        { 0x0001, "\r\nLast Opcode: 0001 in thread 'main' (0xA8B430)\r\n" },
        { 0x0003, "\r\nLast Opcode: 0003 in thread 'main' (0xA8B430)\r\n" },
        { 0x0099, "\r\nLast Opcode: 0099 in thread 'main' (0xA8B430)\r\n" },
        { 0x009B, "\r\nLast Opcode: 009B in thread 'main' (0xA8B430)\r\n" },
        { 0x00A4, "\r\nLast Opcode: 00A4 in thread 'main' (0xA8B430)\r\n" },
        { 0x00A8, "\r\nLast Opcode: 00A8 in thread 'main' (0xA8B430)\r\n" },
        { 0x0102, "\r\nLast Opcode: 0102 in thread 'main' (0xA8B430)\r\n" },
        { 0x8002, "\r\nLast Opcode: 8002 in thread 'main' (0xA8B430)\r\n" },
        { 0x809A, "\r\nLast Opcode: 809A in thread 'main' (0xA8B430)\r\n" },
        { 0x80A6, "\r\nLast Opcode: 80A6 in thread 'main' (0xA8B430)\r\n" },
        { 0xFFFF, "\r\nLast Opcode: FFFF in thread 'main' (0xA8B430)\r\n" },
    };
    // The slots are readable and not zero, so a dump made by mistake would have something to
    // print.
    std::unique_ptr<uint32_t[]> pSlots = ParamSlots({ 1, 2, 3, 4, 5 });
    for (const NoDumpCase& c : cases) {
        SCOPED_TRACE(c.szLastLine);
        std::unique_ptr<char[]> szOpcodeParamDump = DirtyBlock(OPCODE_DUMP_SIZE);
        // Asked directly first, then through the whole report, where a false result must also
        // leave out the dump heading.
        EXPECT_FALSE(ComposeParamDump(szOpcodeParamDump.get(), c.wOpcode, pSlots.get()));

        // Without a dump the report ends with the line end of its last line.
        std::string strReport = Report(0xC0000005, RegisterSet{}, Command(0x00A8B430, c.wOpcode, "main"),
                                            pSlots.get());
        EXPECT_TRUE(EndsWith(strReport, c.szLastLine)) << strReport;
    }
}

TEST(ReportText, LongestDescriptionStaysWithinTheBuffers)
{
    // Every field at its widest: the 156-character camera text, the longest code line, an 8-character
    // name and a thread address of eight digits.
    const RegisterSet regs = { 0x00571B73, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                               0x00B6F980, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF };
    std::unique_ptr<uint32_t[]> pSlots = ParamSlots({});
    std::string strReport = Report(0xC000001D, regs, Command(0xFFFFFFFF, 0xFFFF, "ABCDEFGH"), pSlots.get());
    // The fixed text with these widths takes 376 characters, the code line's 44 among them. With
    // the 156 of the description that makes 532.
    EXPECT_EQ(strReport.size(), 532u);
    EXPECT_NE(strReport.find("\r\nError: Inexistant entity referenced by camera.\r\nRecommendation: Check entity "
                             "with camera attached exists (note: the SCM should create the player in the first "
                             "run).\r\n\r\nAssembly Info:\r\n"),
              std::string::npos)
        << strReport;
}

TEST(ReportText, FullDescriptionBlockStaysWithinTheBuffers)
{
    std::string strDesc;
    // Leaves one byte of the block for the terminator, so this is the longest description that it
    // can hold.
    for (size_t n = 0; n < ERROR_DESC_SIZE - 1; ++n)
        strDesc += static_cast<char>('A' + n % 26);
    // Here even EIP and ESI may be arbitrary, because the description is given and no diagnosis
    // has to choose it.
    const RegisterSet regs = { 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                               0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF };
    // The widest integers and floats are put in now, though the first report uses opcode 00FF,
    // which has no dump. The second report reads the same slots with 009A.
    std::unique_ptr<uint32_t[]> pSlots = ParamSlots({ 0x80000000, 0x80000000, SingleBits(-1.17549435e-38f),
                                                      SingleBits(-1.17549435e-38f), SingleBits(-1.17549435e-38f) });

    std::string strReport =
        ComposeWithDescription(strDesc, 0xC000001D, regs, Command(0xFFFFFFFF, 0x00FF, "ABCDEFGH"), pSlots.get());
    // The same 376 characters of fixed text as for the camera report, plus 511 of description. The
    // opcode, name and thread address have the same widths as there.
    EXPECT_EQ(strReport.size(), 887u);
    EXPECT_NE(strReport.find("\r\nError: " + strDesc + "\r\n\r\nAssembly Info:\r\n"), std::string::npos);

    // With the widest dump as well.
    strReport =
        ComposeWithDescription(strDesc, 0xC000001D, regs, Command(0xFFFFFFFF, 0x009A, "ABCDEFGH"), pSlots.get());
    // The full description, its report and the widest dump come together here. The dump stands at
    // the very end, so any cut for lack of room would take its last characters first.
    EXPECT_TRUE(EndsWith(strReport, "(0xFFFFFFFF)\r\nOpcode Param Dump\r\n"
                                    "-2147483648 -2147483648 -1.17549e-38 -1.17549e-38 -1.17549e-38"))
        << strReport;
}
