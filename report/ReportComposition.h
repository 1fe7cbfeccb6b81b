// The text of the crash report: the exception-code line, the report proper and the dump of the
// last command's parameters. Portable: reads only what it is handed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/HostContract.h"
#include "report/FaultDiagnosis.h"

constexpr size_t FORMAT_SCRATCH_SIZE = 500;   // sz of AppendFormat
constexpr size_t CODE_LINE_SIZE      = 128;   // code
constexpr size_t OPCODE_DUMP_SIZE    = 256;   // szOpcodeParamDump
constexpr size_t ERROR_STRING_SIZE   = 4096;  // szErrorString

constexpr const char* OPCODE_DUMP_HEADING = "Opcode Param Dump\r\n";

// Formats into a 500-byte scratch buffer (a longer text is cut at 499 characters) and appends the
// result to pszDest, which must have room for it.
void AppendFormat(char* pszDest, const char* szFormat, ...) __attribute__((format(printf, 2, 3)));

// Fills code (CODE_LINE_SIZE bytes) with the code and its name, ending in CR LF.
void ExceptionCodeLine(char* code, uint32_t dwExceptionCode);

// Fills szErrorString (ERROR_STRING_SIZE bytes) with the report proper.
void ComposeReport(char* szErrorString, const char* pszErrorDesc, const RegisterSet& regs, const char* code,
                   const LastCommandRecord& lastCommand);

// For the five opcodes that have one, fills szOpcodeParamDump (OPCODE_DUMP_SIZE bytes) with the
// parameter slots and returns true; every other opcode word gives false. The slots are the host's
// unless a caller hands in others.
bool BuildOpcodeParamDump(char* szOpcodeParamDump, uint16_t wOpcode,
                          const uint32_t* pSlots = reinterpret_cast<const uint32_t*>(SCRIPT_PARAMS));
