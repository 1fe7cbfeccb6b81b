// Chooses the error description of a crash from the crash address and a few registers, using the
// table of known crash sites in the host. Portable: takes plain numbers, never follows them.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t ERROR_DESC_SIZE = 512;

// The faulting thread's registers, each as the unsigned 32-bit value of the x86 context.
struct RegisterSet {
    uint32_t dwEip;
    uint32_t dwEax;
    uint32_t dwEbx;
    uint32_t dwEcx;
    uint32_t dwEdx;
    uint32_t dwEsi;
    uint32_t dwEdi;
    uint32_t dwEbp;
    uint32_t dwEsp;
};

// Writes one zero-terminated description at the start of pszErrorDesc (ERROR_DESC_SIZE bytes).
void DiagnoseFault(const RegisterSet& regs, char* pszErrorDesc);
