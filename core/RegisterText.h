// The registers of the crash, annotated: those that point somewhere (PointerPlaces), the flags by name, the
// segment registers, the x87 state with its values and MXCSR. Portable: text from the snapshot.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/SectionText.h"

// The names of the set flags of EFLAGS, lowest bit first, one space between; the I/O privilege
// level, 0 for every program, is left out.
void FlagNames(char* pszBuf, size_t nSize, uint32_t dwEflags);

void ComposeRegisters(TextSink& sink, const CrashSnapshot& snap);
