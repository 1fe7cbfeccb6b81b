// Division of a 64-bit number by a small one with 32-bit operations only, so that the plugin needs
// neither the compiler's 64-bit division routines nor their unwind tables (about 2 KiB of its file).
#pragma once

#include <cstdint>

uint64_t DivideWide(uint64_t qwDividend, uint16_t wDivisor, uint16_t& wRemainder);
