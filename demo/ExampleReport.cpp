// Prints the report of a typical crash, composed by the portable core: the camera points at an
// entity that the script never created, right after the script created a ped.
#include <cstdio>
#include <cstring>

#include "report/ReportComposition.h"

namespace {

uint32_t SingleBits(float fValue)
{
    uint32_t dwBits;
    memcpy(&dwBits, &fValue, sizeof dwBits);
    return dwBits;
}

} // namespace

int main()
{
    const RegisterSet regs = { 0x00571B73, 0x00000000, 0x00B7CD98, 0x00000001, 0x00000000,
                               CAMERA_OBJECT, 0x00A8B5C0, 0x0177FDE4, 0x0177FDB0 };
    const LastCommandRecord lastCommand = { 0x00A8B5C0, 0x009A, { 'i', 'n', 't', 'r', 'o' } };
    const uint32_t dwSlots[SCRIPT_PARAM_SLOTS] = { 4, 105, SingleBits(2488.5f), SingleBits(-1666.75f),
                                                   SingleBits(13.25f) };

    char code[CODE_LINE_SIZE];
    char szErrorDesc[ERROR_DESC_SIZE];
    char szErrorString[ERROR_STRING_SIZE];
    char szOpcodeParamDump[OPCODE_DUMP_SIZE];

    ExceptionCodeLine(code, 0xC0000005);
    DiagnoseFault(regs, szErrorDesc);
    ComposeReport(szErrorString, szErrorDesc, regs, code, lastCommand);
    if (BuildOpcodeParamDump(szOpcodeParamDump, lastCommand.wLastOpcode, dwSlots)) {
        strcat(szErrorString, OPCODE_DUMP_HEADING);
        strcat(szErrorString, szOpcodeParamDump);
    }
    fputs(szErrorString, stdout);
    fputs("\n", stdout);
    return 0;
}
