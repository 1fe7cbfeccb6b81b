// The x87 registers' values as text: written-out cases, and a sweep against glibc's own "%.10Lg"
// of the same 80-bit values (x86-64's long double is the x87 format).
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "core/ExtendedFloat.h"

namespace {

struct Extended {
    uint16_t wSignExponent;
    uint64_t qwMantissa;
};

std::string Format(const Extended& value)
{
    uint8_t abValue[10];
    memcpy(abValue, &value.qwMantissa, 8);
    abValue[8] = static_cast<uint8_t>(value.wSignExponent);
    abValue[9] = static_cast<uint8_t>(value.wSignExponent >> 8);
    char szBuf[64];
    memset(szBuf, '#', sizeof szBuf);
    FormatExtended(szBuf, sizeof szBuf, abValue);
    return szBuf;
}

struct FloatCase {
    Extended    value;
    const char* szText;
};

const FloatCase g_floatCases[] = {
    { { 0x3FFF, 0x8000000000000000 }, "1" },
    { { 0xBFFF, 0x8000000000000000 }, "-1" },
    { { 0x4000, 0xC90FDAA22168C235 }, "3.141592654" },          // fldpi
    { { 0xC000, 0xA000000000000000 }, "-2.5" },
    { { 0x3FFB, 0xCCCCCCCCCCCCCCCD }, "0.1" },
    { { 0x4020, 0x9502F90000000000 }, "1e+10" },
    { { 0x401E, 0xEE6B280000000000 }, "4000000000" },
    { { 0x4007, 0x9B00000000000000 }, "310" },
    { { 0x3FF1, 0xD1B71758E219652C }, "0.0001" },
    { { 0x3FEE, 0xA7C5AC471B478423 }, "1e-05" },
    { { 0x0000, 0x0000000000000000 }, "0" },
    { { 0x8000, 0x0000000000000000 }, "-0" },
    { { 0x7FFF, 0x8000000000000000 }, "inf" },
    { { 0xFFFF, 0x8000000000000000 }, "-inf" },
    { { 0x7FFF, 0xC000000000000000 }, "nan" },
    { { 0xFFFF, 0xC000000000000000 }, "-nan" },
    { { 0x7FFF, 0x8000000000000001 }, "snan" },
    { { 0x7FFF, 0x0000000000000000 }, "invalid" },              // pseudo-infinity
    { { 0x3FFF, 0x4000000000000000 }, "invalid" },              // an unnormal: no integer bit
    { { 0x7FFE, 0xFFFFFFFFFFFFFFFF }, "about 2^16383" },
    { { 0x0000, 0x0000000000000001 }, "about 2^-16445" },       // the smallest denormal
    // Rounding at the tenth digit: 12345678905 is a tie, rounded to the even 1234567890.
    { { 0x4020, 0xB7F7070E40000000 }, "1.23456789e+10" },
    { { 0x4020, 0xB7F70710C0000000 }, "1.234567892e+10" },      // 12345678915: a tie, up to the even 2
    { { 0x4020, 0x9502F8FFD0000000 }, "9999999999" },             // 9999999999.25
    { { 0x4020, 0x9502F8FFE0000000 }, "1e+10" },                // 9999999999.5, a tie, carries into a digit
};

TEST(FormatExtended, WritesTheCases)
{
    for (const FloatCase& c : g_floatCases)
        EXPECT_EQ(Format(c.value), c.szText) << std::hex << c.value.wSignExponent << " " << c.value.qwMantissa;
}

TEST(FormatExtended, AgreesWithGlibcOverASweep)
{
    static_assert(LDBL_MANT_DIG == 64, "the sweep needs the x87 format as long double");
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        // Exponents over the whole shown range, mantissas with the integer bit set.
        const int nExponent = static_cast<int>(random() % (2 * EXTENDED_SHOWN_EXPONENT)) - EXTENDED_SHOWN_EXPONENT + 1;
        Extended value = { static_cast<uint16_t>((nExponent + 16383) | (random() % 2 == 0 ? 0 : 0x8000)),
                           random() | 0x8000000000000000 };
        if (i % 4 == 0)
            value.qwMantissa &= 0xFFFFFFFFFF000000;   // short mantissas, with more exact ties
        long double ldValue = 0;
        memcpy(&ldValue, &value.qwMantissa, 8);
        memcpy(reinterpret_cast<uint8_t*>(&ldValue) + 8, &value.wSignExponent, 2);
        char szExpected[64];
        snprintf(szExpected, sizeof szExpected, "%.10Lg", ldValue);
        ASSERT_EQ(Format(value), szExpected) << std::hex << value.wSignExponent << " " << value.qwMantissa;
    }
}

TEST(FormatExtended, CutsToTheBuffer)
{
    const uint8_t abPi[10] = { 0x35, 0xC2, 0x68, 0x21, 0xA2, 0xDA, 0x0F, 0xC9, 0x00, 0x40 };
    char szBuf[5];
    FormatExtended(szBuf, sizeof szBuf, abPi);
    EXPECT_STREQ(szBuf, "3.14");
}

} // namespace
