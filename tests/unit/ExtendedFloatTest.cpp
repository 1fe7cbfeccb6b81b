// The x87 registers' values: the nearest single, against the compiler's own conversion of the same
// 80-bit values (x86-64's long double is the x87 format), and the text of written-out cases.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "core/ExtendedFloat.h"

namespace {

// Checks how ten-byte x87 values become singles and text. A value is written here as sign and
// exponent in one word, with the bias 16383, and a 64-bit mantissa whose top bit is the integer
// bit; Bytes lays it out as in memory. FormatExtended is held against a table of texts, and
// NearestSingle against the compiler's conversion over a random sweep and against fixed bits for
// zeros, infinities and NaNs.
struct Extended {
    uint16_t wSignExponent;
    uint64_t qwMantissa;
};

void Bytes(const Extended& value, uint8_t* pbValue)
{
    // Copies the mantissa in the host's byte order, so the result is right on a little-endian
    // machine; the exponent word follows, low byte first.
    memcpy(pbValue, &value.qwMantissa, 8);
    pbValue[8] = static_cast<uint8_t>(value.wSignExponent);
    pbValue[9] = static_cast<uint8_t>(value.wSignExponent >> 8);
}

std::string Format(const Extended& value)
{
    uint8_t abValue[10];
    Bytes(value, abValue);
    char szBuf[64];
    // A text left without its terminator would run on into these characters and fail the
    // comparison.
    memset(szBuf, '#', sizeof szBuf);
    FormatExtended(szBuf, sizeof szBuf, abValue);
    return szBuf;
}

struct FloatCase {
    Extended    value;
    const char* szText;
};

// For -2.5 the word 0xC000 is the sign and exponent 0x4000 - 0x3FFF = 1, and the mantissa
// 0xA000000000000000 is 1.25, so 1.25 * 2 = 2.5. Numbers show six significant digits at most.
const FloatCase g_floatCases[] = {
    { { 0x3FFF, 0x8000000000000000 }, "1" },
    { { 0xBFFF, 0x8000000000000000 }, "-1" },
    { { 0x4000, 0xC90FDAA22168C235 }, "3.14159" },              // fldpi
    { { 0xC000, 0xA000000000000000 }, "-2.5" },
    { { 0x3FFB, 0xCCCCCCCCCCCCCCCD }, "0.1" },
    { { 0x4020, 0x9502F90000000000 }, "1e+10" },
    { { 0x4007, 0x9B00000000000000 }, "310" },
    { { 0x0000, 0x0000000000000000 }, "0" },
    { { 0x8000, 0x0000000000000000 }, "-0" },
    { { 0x7FFF, 0x8000000000000000 }, "inf" },
    { { 0xFFFF, 0x8000000000000000 }, "-inf" },
    { { 0x7FFF, 0xC000000000000000 }, "nan" },
    { { 0x7FFF, 0x8000000000000001 }, "nan" },                  // a signalling NaN, shown quiet
    { { 0x7FFF, 0x0000000000000000 }, "invalid" },              // pseudo-infinity
    { { 0x3FFF, 0x4000000000000000 }, "invalid" },              // an unnormal: no integer bit
    { { 0x407F, 0x8000000000000000 }, "beyond a single's range" },   // 2^128
    { { 0x407E, 0xFFFFFF8000000000 }, "beyond a single's range" },   // rounds up to 2^128
    { { 0x407E, 0xFFFFFF7FFFFFFFFF }, "3.40282e+38" },          // rounds down to the largest single
    { { 0xBF69, 0x8000000000000000 }, "beyond a single's range" },   // -2^-150, below the least denormal
    { { 0x3F6A, 0x8000000000000000 }, "1.4013e-45" },           // the least denormal, 2^-149
    { { 0x0000, 0x0000000000000001 }, "beyond a single's range" },   // the least extended denormal
};

TEST(FormatExtended, WritesTheCases)
{
    for (const FloatCase& c : g_floatCases)
        EXPECT_EQ(Format(c.value), c.szText) << std::hex << c.value.wSignExponent << " " << c.value.qwMantissa;
}

TEST(NearestSingle, AgreesWithTheCompilersConversionOverASweep)
{
    static_assert(LDBL_MANT_DIG == 64, "the sweep needs the x87 format as long double");
    // The fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937_64 random(7);
    for (int i = 0; i < 200000; ++i) {
        // Exponents over the single's range and a little beyond, mantissas with the integer bit set;
        // short mantissas meet exact ties.
        const int nExponent = static_cast<int>(random() % 300) - 152;
        // nExponent runs from -152 to 147, which is 16231 to 16530 with the bias: it fits in 15
        // bits and leaves the sign bit free.
        Extended value = { static_cast<uint16_t>((nExponent + 16383) | (random() % 2 == 0 ? 0 : 0x8000)),
                           random() | 0x8000000000000000 };
        // Clears the lowest 0 to 63 bits, so the integer bit at position 63 stays set.
        if (i % 3 == 0)
            value.qwMantissa &= ~((uint64_t{ 1 } << (random() % 64)) - 1);
        uint8_t abValue[10];
        Bytes(value, abValue);
        // A long double takes more than ten bytes here; the copy fills the ten that carry the
        // value.
        long double ldValue = 0;
        memcpy(&ldValue, abValue, sizeof abValue);
        const float fExpected = static_cast<float>(ldValue);
        uint32_t dwExpected;
        memcpy(&dwExpected, &fExpected, sizeof dwExpected);

        uint32_t dwBits = 0xDEADBEEF;
        const bool bInRange = NearestSingle(abValue, dwBits);
        // Below 2^-149 NearestSingle must refuse even where the compiler rounds up: 1.5 * 2^-150
        // becomes 2^-149 for the compiler. At the top, the compiler's infinity marks a value out
        // of range.
        const bool bExpectInRange = nExponent >= -149 && (dwExpected & 0x7FFFFFFF) < 0x7F800000;
        ASSERT_EQ(bInRange, bExpectInRange) << std::hex << value.wSignExponent << " " << value.qwMantissa;
        if (bInRange) {
            ASSERT_EQ(dwBits, dwExpected) << std::hex << value.wSignExponent << " " << value.qwMantissa;
        }
    }
}

TEST(NearestSingle, ZerosInfinitiesAndNans)
{
    const struct {
        Extended value;
        uint32_t dwBits;
    } cases[] = {
        { { 0x0000, 0 }, 0x00000000 }, { { 0x8000, 0 }, 0x80000000 },
        { { 0x7FFF, 0x8000000000000000 }, 0x7F800000 }, { { 0xFFFF, 0x8000000000000000 }, 0xFF800000 },
        { { 0xFFFF, 0xC000000000000000 }, 0xFFC00000 }, { { 0x7FFF, 0x8000000000000001 }, 0x7FC00000 },
    };
    for (const auto& c : cases) {
        uint8_t abValue[10];
        Bytes(c.value, abValue);
        uint32_t dwBits = 0;
        // Infinities and NaNs count as in range, unlike finite values too large for a single. The
        // sign is kept, and a signalling NaN comes back with the quiet bit set.
        EXPECT_TRUE(NearestSingle(abValue, dwBits));
        EXPECT_EQ(dwBits, c.dwBits) << std::hex << c.value.wSignExponent;
    }
}

} // namespace
