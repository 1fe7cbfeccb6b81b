// libFuzzer target: composes the whole crash report from arbitrary crash data, in the crash
// filter's order, into heap buffers of exactly their documented sizes (so that AddressSanitizer
// sees a one-byte overrun), and aborts at the first broken promise of the report's layout.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/FuzzInput.h"
#include "core/ReportText.h"

namespace {

const char* const HEADER_LINE = "GTA:SA Crashed, Debug Info Follows:\r\n";
constexpr size_t LONGEST_DESCRIPTION = 156;  // the longest text the crash-site table can produce

// The fields of each parameter dump, one letter a slot: 'd' an integer, 'g' a single. Written out here
// rather than taken from the core, so that a wrong row there shows as a breach.
struct ParamDumpLayout {
    uint16_t    wOpcode;
    const char* szFields;
};

const ParamDumpLayout g_paramDumpLayouts[] = {
    { 0x0002, "d" },
    { 0x009A, "ddggg" },
    { 0x00A5, "dggg" },
    { 0x00A6, "d" },
    { 0x00A7, "dggg" },
};

// One composition; each buffer is its own allocation of exactly the size the crash filter has.
struct Report {
    std::unique_ptr<char[]> pCode;
    std::unique_ptr<char[]> pErrorDesc;
    std::unique_ptr<char[]> pErrorString;
    std::unique_ptr<char[]> pOpcodeParamDump;
    bool                    bHasParamDump;
};

[[noreturn]] void Breach(const char* szWhat)
{
    fprintf(stderr, "report breach: %s\n", szWhat);
    abort();
}

void Require(bool bHolds, const char* szWhat)
{
    if (!bHolds)
        Breach(szWhat);
}

// The buffers come filled with a byte that is neither NUL nor a line end, as the filter's stack and
// heap may be: a missing terminator then runs into the red zone instead of into a lucky zero.
std::unique_ptr<char[]> NewBuffer(size_t nSize, char chFill)
{
    std::unique_ptr<char[]> pBuffer(new char[nSize]);
    memset(pBuffer.get(), chFill, nSize);
    return pBuffer;
}

void RequireTerminated(const char* pBuffer, size_t nSize, const char* szWhat)
{
    Require(memchr(pBuffer, '\0', nSize) != nullptr, szWhat);
}

Report Compose(const CrashInput& input, char chFill)
{
    Report report = { NewBuffer(CODE_LINE_SIZE, chFill), NewBuffer(ERROR_DESC_SIZE, chFill),
                      NewBuffer(ERROR_STRING_SIZE, chFill), NewBuffer(OPCODE_DUMP_SIZE, chFill), false };

    // The record and the slots get allocations of their own as well: a reader that takes a ninth
    // name byte meets the fill in the record's padding and then the red zone, one that takes a
    // sixth slot meets the red zone at once.
    std::unique_ptr<LastCommandRecord> pLastCommand(new LastCommandRecord);
    memset(pLastCommand.get(), chFill, sizeof *pLastCommand);
    pLastCommand->pLastThread = input.lastCommand.pLastThread;
    pLastCommand->wLastOpcode = input.lastCommand.wLastOpcode;
    memcpy(pLastCommand->szLastThreadName, input.lastCommand.szLastThreadName, THREAD_NAME_LENGTH);
    std::unique_ptr<uint32_t[]> pSlots(new uint32_t[SCRIPT_PARAM_SLOTS]);
    memcpy(pSlots.get(), input.dwSlots, sizeof input.dwSlots);

    report.bHasParamDump =
        ComposeWholeReport({ report.pCode.get(), report.pErrorDesc.get(), report.pErrorString.get(), report.pOpcodeParamDump.get() },
                           input.dwExceptionCode, input.regs, *pLastCommand, pSlots.get());
    RequireTerminated(report.pCode.get(), CODE_LINE_SIZE, "code line not terminated within its buffer");
    RequireTerminated(report.pErrorDesc.get(), ERROR_DESC_SIZE, "description not terminated within its block");
    RequireTerminated(report.pErrorString.get(), ERROR_STRING_SIZE, "report not terminated within its buffer");
    if (report.bHasParamDump)
        RequireTerminated(report.pOpcodeParamDump.get(), OPCODE_DUMP_SIZE, "dump not terminated within its buffer");
    return report;
}

// Consumes szText at p. strncmp stops at the report's terminator, so a short report cannot be
// read past its end.
void Expect(const char*& p, const char* szText, const char* szWhat)
{
    size_t nLength = strlen(szText);
    Require(strncmp(p, szText, nLength) == 0, szWhat);
    p += nLength;
}

struct HexText {
    char sz[9];
};

// Hexadecimal written here digit by digit, not by the formatter that the core uses.
HexText Hex(uint32_t dwValue, size_t nMinDigits, bool bUpper)
{
    const char* szDigits = bUpper ? "0123456789ABCDEF" : "0123456789abcdef";
    HexText hex = {};
    char* pFirst = hex.sz + 8;
    do {
        *--pFirst = szDigits[dwValue & 0xF];
        dwValue >>= 4;
    } while (dwValue != 0 || static_cast<size_t>(hex.sz + 8 - pFirst) < nMinDigits);
    memmove(hex.sz, pFirst, static_cast<size_t>(hex.sz + 9 - pFirst));
    return hex;
}

void CheckCodeLine(const char* code, uint32_t dwExceptionCode)
{
    const char* p = code;
    Expect(p, "0x", "code line does not start with 0x");
    Expect(p, Hex(dwExceptionCode, 1, false).sz, "code line does not carry the code in lower-case hex");
    Expect(p, " (", "code line lacks the name's parenthesis");
    const char* pName = p;
    while ((*p >= 'A' && *p <= 'Z') || *p == '_')
        ++p;
    Require(p > pName, "code line has no name");
    Expect(p, ")\r\n", "code line does not end in the name's parenthesis and CR LF");
    Require(*p == '\0', "code line goes on after its CR LF");
}

// glibc writes "%g" in the C standard's form, the form that the core writes by hand so as not to
// depend on the Windows runtime; here the library is the reference for it.
std::string ExpectedParamDump(const ParamDumpLayout& layout, const uint32_t* pSlots)
{
    std::string strParamDump;
    for (size_t nSlot = 0; layout.szFields[nSlot] != '\0'; ++nSlot) {
        char szField[64];
        if (layout.szFields[nSlot] == 'd') {
            snprintf(szField, sizeof szField, "%d", static_cast<int32_t>(pSlots[nSlot]));
        } else {
            float fValue;
            memcpy(&fValue, &pSlots[nSlot], sizeof fValue);
            snprintf(szField, sizeof szField, "%g", static_cast<double>(fValue));
        }
        if (nSlot > 0)
            strParamDump += ' ';
        strParamDump += szField;
    }
    return strParamDump;
}

const ParamDumpLayout* FindParamDumpLayout(uint16_t wOpcode)
{
    for (const ParamDumpLayout& layout : g_paramDumpLayouts)
        if (layout.wOpcode == wOpcode)
            return &layout;
    return nullptr;
}

// Runs before the walk through the layout, so that a broken line end is named as such. The name
// is found by its label: nothing before the last-opcode line can hold that label.
void CheckLineEnds(const Report& report, size_t nNameLength)
{
    std::string strReport = report.pErrorString.get();
    const char* const LAST_OPCODE_LABEL = "\r\nLast Opcode: ";
    const size_t nLabel = strReport.find(LAST_OPCODE_LABEL);
    Require(nLabel != std::string::npos, "no last-opcode line");
    const size_t nNameStart = nLabel + strlen(LAST_OPCODE_LABEL) + strlen("0000 in thread '");
    Require(nNameStart + nNameLength <= strReport.size(), "last-opcode line cut short");
    // The thread name is shown byte for byte, so a CR or LF in it is the script's, not a line end.
    strReport.replace(nNameStart, nNameLength, nNameLength, '.');

    const char* szReport = strReport.c_str();
    for (const char* pLf = strchr(szReport, '\n'); pLf != nullptr; pLf = strchr(pLf + 1, '\n'))
        Require(pLf > szReport && pLf[-1] == '\r', "LF without CR before it");
    // pCr[1] is at worst the terminator, which fails the test.
    for (const char* pCr = strchr(szReport, '\r'); pCr != nullptr; pCr = strchr(pCr + 1, '\r'))
        Require(pCr[1] == '\n', "CR without LF after it");

    // The parameter dump is the report's last text and a single line with no line end of its own.
    size_t nParamDumpStart = strReport.size();
    if (report.bHasParamDump) {
        const char* szParamDump = report.pOpcodeParamDump.get();
        Require(strpbrk(szParamDump, "\r\n") == nullptr, "the parameter dump has a line end");
        nParamDumpStart -= strlen(szParamDump);
    }
    Require(nParamDumpStart >= 2 && strReport.compare(nParamDumpStart - 2, 2, "\r\n") == 0,
            "text up to the parameter dump, or the whole report without one, does not end in CR LF");
}

void CheckReport(const CrashInput& input, const Report& report)
{
    const RegisterSet& regs = input.regs;
    const LastCommandRecord& lastCommand = input.lastCommand;
    const char* pszErrorDesc = report.pErrorDesc.get();
    const char* szErrorString = report.pErrorString.get();

    CheckCodeLine(report.pCode.get(), input.dwExceptionCode);
    Require(strlen(pszErrorDesc) <= LONGEST_DESCRIPTION, "description longer than the longest table text");

    const std::string strName(lastCommand.szLastThreadName,
                              strnlen(lastCommand.szLastThreadName, THREAD_NAME_LENGTH));
    CheckLineEnds(report, strName.size());

    const char* p = szErrorString;
    Expect(p, HEADER_LINE, "report does not start with the header line");
    Expect(p, "\r\nGTA Info:\r\n\r\nError: ", "lines before \"Error: \" differ");
    Expect(p, pszErrorDesc, "text after \"Error: \" is not the diagnosis");
    Expect(p, "\r\n\r\nAssembly Info:\r\n\r\nException At Address: 0x", "description does not end where it should");
    Expect(p, Hex(regs.dwEip, 8, true).sz, "crash address");
    Expect(p, "\r\nException Code: ", "exception code label");
    Expect(p, report.pCode.get(), "exception code line");
    Expect(p, "\r\nRegisters:\r\n", "registers heading");

    const struct { const char* szLabel; uint32_t dwValue; } registers[] = {
        { "EAX: 0x", regs.dwEax }, { "\tEBX: 0x", regs.dwEbx }, { "\r\nECX: 0x", regs.dwEcx },
        { "\tEDX: 0x", regs.dwEdx }, { "\r\nESI: 0x", regs.dwEsi }, { "\tEDI: 0x", regs.dwEdi },
        { "\r\nEBP: 0x", regs.dwEbp }, { "\tESP: 0x", regs.dwEsp },
    };
    for (const auto& reg : registers) {
        Expect(p, reg.szLabel, "register label");
        Expect(p, Hex(reg.dwValue, 8, true).sz, "register value");
    }

    Expect(p, "\r\n\r\nLast Opcode: ", "last-opcode label");
    Expect(p, Hex(lastCommand.wLastOpcode, 4, true).sz, "opcode word");
    Expect(p, " in thread '", "thread label");
    Expect(p, strName.c_str(), "thread name is not the record's name bytes up to the first NUL, at most 8");
    Expect(p, "' (0x", "thread name runs on past its end");
    Expect(p, Hex(lastCommand.pLastThread, 1, true).sz, "thread address");
    Expect(p, ")\r\n", "last-opcode line end");

    const ParamDumpLayout* pLayout = FindParamDumpLayout(lastCommand.wLastOpcode);
    Require(report.bHasParamDump == (pLayout != nullptr), "dump for an opcode without one, or none for one with one");
    if (report.bHasParamDump) {
        Expect(p, OPCODE_DUMP_HEADING, "parameter dump heading");
        Expect(p, ExpectedParamDump(*pLayout, input.dwSlots).c_str(), "parameter dump fields are not the slots as %d and %g");
    }
    Require(*p == '\0', "report goes on after its last line");
}

void RequireSameText(const char* szFirst, const char* szSecond, const char* szWhat)
{
    Require(strcmp(szFirst, szSecond) == 0, szWhat);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const CrashInput input = DecodeCrashInput(pData, nSize);

    const Report first = Compose(input, '#');
    CheckReport(input, first);

    // Other leftovers in the buffers, same input: the report must not change by one byte.
    const Report second = Compose(input, '~');
    Require(first.bHasParamDump == second.bHasParamDump, "second composition differs in having a parameter dump");
    RequireSameText(first.pCode.get(), second.pCode.get(), "second composition differs in the code line");
    RequireSameText(first.pErrorDesc.get(), second.pErrorDesc.get(), "second composition differs in the description");
    RequireSameText(first.pErrorString.get(), second.pErrorString.get(), "second composition differs in the report");
    return 0;
}
