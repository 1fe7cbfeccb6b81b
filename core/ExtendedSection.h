// The extended section that follows the report in errordump.txt, in this order: the heading (the
// likely culprit, the crash time, the process's uptime and where the crash happened, as module and
// offset), the exception in plain words, the host build with the script site, the script part, the
// call stack (a scan of the stack for return addresses), the host code patched against the
// executable's file, the registers, the code around EIP, the stack dump, the memory (the process's
// address space) and the loaded modules.
// Portable: the snapshot is plain data that the crash-time code fills with checked reads; this part
// only writes text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/Snapshot.h"

constexpr size_t EXTENDED_SECTION_SIZE = 65536;  // the section's buffer; 256 running scripts and a long module list fit
constexpr size_t MIN_EXTENDED_SECTION_SIZE = 8192;

// What goes between the report and the section in the file: one empty line, after the end of the
// report's last line when the report does not end with one (a parameter dump has no line end).
const char* SectionSeparator(const char* szReport);

// The whole text of errordump.txt, for the dump's comment stream: the report, the separator and
// the section, cut to fit pszBuf (nSize bytes) and always terminated.
void JoinReportFileText(char* pszBuf, size_t nSize, const char* szReport, const char* szSection);

// Writes the section into pszBuf (nSize bytes, at least MIN_EXTENDED_SECTION_SIZE), every line ending
// in CR LF, always terminated. A section that would not fit ends with a line that says it was cut.
void ComposeExtendedSection(char* pszBuf, size_t nSize, const CrashSnapshot& snap);
