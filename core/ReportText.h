// The text of the crash report: the exception-code line, the report proper and the dump of the
// last command's parameters. Portable: reads only what it is handed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/FaultDiagnosis.h"
#include "host/HostContract.h"

constexpr size_t FORMAT_SCRATCH_SIZE = 500;
constexpr size_t CODE_LINE_SIZE      = 128;
constexpr size_t OPCODE_DUMP_SIZE    = 256;
constexpr size_t ERROR_STRING_SIZE   = 4096;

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
// parameter slots (SCRIPT_PARAM_SLOTS words), or with a text that says they could not be read when pSlots
// is null, and returns true; every other opcode word gives false and reads no slot.
bool ComposeParamDump(char* szOpcodeParamDump, uint16_t wOpcode, const uint32_t* pSlots);

// The report's buffers, each an array of its own so that an overrun of any one is caught alone.
struct ReportBuffers {
    char* code;                // CODE_LINE_SIZE bytes
    char* pszErrorDesc;        // ERROR_DESC_SIZE bytes
    char* szErrorString;       // ERROR_STRING_SIZE bytes: the whole report when done
    char* szOpcodeParamDump;   // OPCODE_DUMP_SIZE bytes
};

// The whole report, in its fixed order: the diagnosis into pszErrorDesc, then the rest as
// ComposeAroundDescription writes it. pSlots are the host's parameter slots, copied out beforehand,
// or null when they could not be read; they are used only for an opcode that has a parameter dump.
// Returns whether the report ends with a parameter dump.
bool ComposeWholeReport(const ReportBuffers& buffers, uint32_t dwExceptionCode, const RegisterSet& regs,
                        const LastCommandRecord& lastCommand, const uint32_t* pSlots);

// The report around the description that pszErrorDesc already holds: the exception-code line, the
// report proper, then the heading and the parameter dump when the last opcode has one.
bool ComposeAroundDescription(const ReportBuffers& buffers, uint32_t dwExceptionCode, const RegisterSet& regs,
                              const LastCommandRecord& lastCommand, const uint32_t* pSlots);
