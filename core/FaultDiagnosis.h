// Chooses the error description of a crash from the crash address and a few registers, using the
// table of known crash sites in the host. Portable: takes plain numbers, never follows them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/Registers.h"

constexpr size_t ERROR_DESC_SIZE = 512;

// Writes one zero-terminated description at the start of pszErrorDesc (ERROR_DESC_SIZE bytes).
void DiagnoseFault(const RegisterSet& regs, char* pszErrorDesc);
