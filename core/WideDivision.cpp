#include "core/WideDivision.h"

uint64_t DivideWide(uint64_t qwDividend, uint16_t wDivisor, uint16_t& wRemainder)
{
    // Long division by 16-bit digits: each partial dividend is below wDivisor * 2^16.
    uint64_t qwQuotient = 0;
    uint32_t dwRemainder = 0;
    for (int nShift = 48; nShift >= 0; nShift -= 16) {
        const uint32_t dwPart = dwRemainder << 16 | static_cast<uint32_t>(qwDividend >> nShift & 0xFFFF);
        qwQuotient |= static_cast<uint64_t>(dwPart / wDivisor) << nShift;
        dwRemainder = dwPart % wDivisor;
    }
    wRemainder = static_cast<uint16_t>(dwRemainder);
    return qwQuotient;
}
