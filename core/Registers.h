// The faulting thread's registers, taken once from the crash's context into one record; each part
// of the report and the section reads what it needs from it. Portable: plain numbers.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t X87_REGISTERS      = 8;
constexpr size_t X87_REGISTER_BYTES = 10;

// The general registers, each as the unsigned 32-bit value of the x86 context; a register that is
// not named is 0.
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

// The general registers in the order the section lists them. Arrays of characters and offsets
// rather than pointers: no relocation for each entry in the plugin.
struct GeneralRegister {
    char szName[4];
    uint32_t RegisterSet::*pdwValue;
};
inline constexpr GeneralRegister GENERAL_REGISTERS[] = {
    { "EAX", &RegisterSet::dwEax }, { "EBX", &RegisterSet::dwEbx }, { "ECX", &RegisterSet::dwEcx },
    { "EDX", &RegisterSet::dwEdx }, { "ESI", &RegisterSet::dwEsi }, { "EDI", &RegisterSet::dwEdi },
    { "EBP", &RegisterSet::dwEbp }, { "ESP", &RegisterSet::dwEsp }, { "EIP", &RegisterSet::dwEip },
};

struct X87State {
    uint16_t wControl;
    uint16_t wStatus;
    uint16_t wTag;                         // two bits a physical register: 11 empty
    uint8_t  abStack[X87_REGISTERS][X87_REGISTER_BYTES];   // ST0 first, as the context holds them
};

struct RegisterFacts {
    RegisterSet general;
    uint32_t    dwEflags;
    uint16_t    awSegments[6];             // CS DS ES FS GS SS
    bool        bHaveX87;
    X87State    x87;
    bool        bHaveMxcsr;
    uint32_t    dwMxcsr;
};
