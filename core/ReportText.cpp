/*
 * Builds the crash report as text in buffers that the caller owns. Control runs one way: the
 * diagnosis fills the description, the exception code becomes a line of its own, both go into the
 * report proper with the registers and the last command, and a parameter dump follows for the few
 * opcodes that have one. Each step reads what an earlier one wrote, so the order is fixed. Nothing
 * is kept between calls, and the two tables are constant.
 */
#include "core/ReportText.h"

#include <cstring>

#include "core/FreezeFacts.h"
#include "core/TextFormat.h"

namespace {

struct ExceptionName {
    uint32_t    dwCode;
    const char* szName;
};

const ExceptionName g_exceptionNames[] = {
    { 0xC0000005, "EXCEPTION_ACCESS_VIOLATION" },
    { 0xC000001D, "EXCEPTION_ILLEGAL_INSTRUCTION" },
    { 0xC000008F, "EXCEPTION_FLT_INEXACT_RESULT" },
    { 0xC0000093, "EXCEPTION_FLT_UNDERFLOW" },
    { 0xC0000094, "EXCEPTION_INT_DIVIDE_BY_ZERO" },
    { 0xC0000095, "EXCEPTION_INT_OVERFLOW" },
    { FREEZE_CODE, "SCMCRASH_GAME_FROZE" },   // no exception: the game froze
};
const char* const UNKNOWN_CODE_NAME = "UNKNOWN";

// Each "%d" takes the next slot's bits as a signed integer, each "%g" as an IEEE single.
struct ParamDumpFormat {
    uint16_t    wOpcode;
    const char* szFormat;
};

const ParamDumpFormat g_paramDumpFormats[] = {
    { 0x0002, "%d" },
    { 0x009A, "%d %d %g %g %g" },
    { 0x00A5, "%d %g %g %g" },
    { 0x00A6, "%d" },
    { 0x00A7, "%d %g %g %g" },
};

} // namespace

// The text is formatted apart and then joined with strcat, which looks for the end of pszDest, so
// pszDest must already hold a terminated string.
void AppendFormat(char* pszDest, const char* szFormat, ...)
{
    char sz[FORMAT_SCRATCH_SIZE];
    memset(sz, 0, sizeof sz);
    va_list args;
    va_start(args, szFormat);
    FormatTextV(sz, sizeof sz, szFormat, args);
    va_end(args);
    strcat(pszDest, sz);
}

void ExceptionCodeLine(char* code, uint32_t dwExceptionCode)
{
    // Makes the buffer an empty string, since AppendFormat can only add to a terminated one.
    code[0] = '\0';
    const char* szName = UNKNOWN_CODE_NAME;
    // A code that is not in the table keeps the name UNKNOWN, and its number is still printed.
    for (const ExceptionName& name : g_exceptionNames)
        if (name.dwCode == dwExceptionCode)
            szName = name.szName;
    AppendFormat(code, "0x%x (%s)\r\n", dwExceptionCode, szName);
}

void ComposeReport(char* szErrorString, const char* pszErrorDesc, const RegisterSet& regs, const char* code,
                   const LastCommandRecord& lastCommand)
{
    // The record's name has no terminator when it is 8 characters long.
    char szThreadName[THREAD_NAME_LENGTH + 1] = {};
    memcpy(szThreadName, lastCommand.szLastThreadName, THREAD_NAME_LENGTH);

    // The code text brings its own CR LF, so an empty line stands between it and "Registers:".
    FormatText(szErrorString, ERROR_STRING_SIZE,
               "GTA:SA Crashed, Debug Info Follows:\r\n\r\nGTA Info:\r\n\r\nError: %s\r\n\r\nAssembly Info:\r\n\r\n"
               "Exception At Address: 0x%08X\r\nException Code: %s\r\nRegisters:\r\n"
               "EAX: 0x%08X\tEBX: 0x%08X\r\nECX: 0x%08X\tEDX: 0x%08X\r\nESI: 0x%08X\tEDI: 0x%08X\r\n"
               "EBP: 0x%08X\tESP: 0x%08X\r\n\r\nLast Opcode: %04X in thread '%s' (0x%X)\r\n",
               pszErrorDesc, regs.dwEip, code, regs.dwEax,
               regs.dwEbx, regs.dwEcx, regs.dwEdx, regs.dwEsi, regs.dwEdi, regs.dwEbp, regs.dwEsp,
               static_cast<unsigned>(lastCommand.wLastOpcode), szThreadName, lastCommand.pLastThread);
}

bool ComposeParamDump(char* szOpcodeParamDump, uint16_t wOpcode, const uint32_t* pSlots)
{
    const ParamDumpFormat* pFormat = nullptr;
    for (const ParamDumpFormat& format : g_paramDumpFormats)
        if (format.wOpcode == wOpcode)
            pFormat = &format;
    // The opcode is checked before the slots: one without a format gives false even when pSlots is
    // null, and the buffer stays untouched.
    if (pFormat == nullptr)
        return false;

    if (pSlots == nullptr) {
        FormatText(szOpcodeParamDump, OPCODE_DUMP_SIZE, "(the parameter slots at 0x%08X could not be read)", SCRIPT_PARAMS);
        return true;
    }
    szOpcodeParamDump[0] = '\0';
    size_t nSlot = 0;
    // The format is walked by hand because the slots are raw 32-bit words, while a variadic %g
    // would expect a double. Opcode 0x00A5 takes slot 0 as an integer and slots 1 to 3 as singles;
    // 0x009A goes furthest, to slot 4.
    for (const char* p = pFormat->szFormat; *p != '\0'; ++p) {
        size_t nLength = strlen(szOpcodeParamDump);
        char* pszEnd = szOpcodeParamDump + nLength;
        size_t nRoom = OPCODE_DUMP_SIZE - nLength;
        if (p[0] == '%' && p[1] == 'd') {
            FormatText(pszEnd, nRoom, "%d", static_cast<int32_t>(pSlots[nSlot++]));
            // Steps onto the conversion letter; the loop's own step then passes it.
            ++p;
        } else if (p[0] == '%' && p[1] == 'g') {
            FormatSingle(pszEnd, nRoom, pSlots[nSlot++]);
            ++p;
        } else {
            FormatText(pszEnd, nRoom, "%c", *p);
        }
    }
    return true;
}

bool ComposeAroundDescription(const ReportBuffers& buffers, uint32_t dwExceptionCode, const RegisterSet& regs,
                              const LastCommandRecord& lastCommand, const uint32_t* pSlots)
{
    // Must come before ComposeReport, which copies this line into the report.
    ExceptionCodeLine(buffers.code, dwExceptionCode);
    ComposeReport(buffers.szErrorString, buffers.pszErrorDesc, regs, buffers.code, lastCommand);
    if (!ComposeParamDump(buffers.szOpcodeParamDump, lastCommand.wLastOpcode, pSlots))
        return false;
    strcat(buffers.szErrorString, OPCODE_DUMP_HEADING);
    strcat(buffers.szErrorString, buffers.szOpcodeParamDump);
    return true;
}

bool ComposeWholeReport(const ReportBuffers& buffers, uint32_t dwExceptionCode, const RegisterSet& regs,
                        const LastCommandRecord& lastCommand, const uint32_t* pSlots)
{
    // The description has to be in its buffer before the report proper copies it.
    DiagnoseFault(regs, buffers.pszErrorDesc);
    return ComposeAroundDescription(buffers, dwExceptionCode, regs, lastCommand, pSlots);
}
