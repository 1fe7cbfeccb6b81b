// Chooses the error description of a crash from the crash address and a few registers, using the
// table of known crash sites in the host. Portable: takes plain numbers, never follows them.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t ERROR_DESC_SIZE = 512;

// The faulting thread's registers, each as the unsigned 32-bit value of the x86 context; a
// register that is not named is 0.
struct RegisterSet {
    uint32_t dwEip = 0;
    uint32_t dwEax = 0;
    uint32_t dwEbx = 0;
    uint32_t dwEcx = 0;
    uint32_t dwEdx = 0;
    uint32_t dwEsi = 0;
    uint32_t dwEdi = 0;
    uint32_t dwEbp = 0;
    uint32_t dwEsp = 0;
};

// Writes one zero-terminated description at the start of pszErrorDesc (ERROR_DESC_SIZE bytes).
void DiagnoseFault(const RegisterSet& regs, char* pszErrorDesc);
