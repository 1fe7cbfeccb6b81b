// The six digits and the exponent of a single, from its bits alone: the digits that FormatSingle
// lays out, checked where rounding carries, at the ends of the range and on exact ties.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/SignificantDigits.h"
#include "TestBuffers.h"

TEST(SignificantDigits, RoundsTheExactValue)
{
    struct DigitsCase {
        uint32_t    dwBits;
        const char* szDigits;
        int         nExponent;
    };
    const DigitsCase cases[] = {
        { 0x00000000, "000000", 0 },
        { 0x80000000, "000000", 0 },                  // the sign is not the digits' business
        { SingleBits(1.0f), "100000", 0 },
        { SingleBits(-2488.5f), "248850", 3 },
        { SingleBits(2488.125f), "248812", 3 },       // a tie, to the even 2
        { SingleBits(2488.375f), "248838", 3 },       // a tie, to the even 8
        { SingleBits(100000.5f), "100000", 5 },
        { SingleBits(999999.5f), "100000", 6 },       // the carry runs into the next decade
        { SingleBits(999999.4375f), "999999", 5 },
        { SingleBits(0.1f), "100000", -1 },           // 0.100000001490116...
        { SingleBits(16777216.0f), "167772", 7 },     // 2^24: 16777216
        { SingleBits(1e10f), "100000", 10 },
        { 0x7F7FFFFF, "340282", 38 },                 // the largest single: 3.40282346...e+38
        { 0x00800000, "117549", -38 },                // the smallest normal
        { 0x007FFFFF, "117549", -38 },                // the largest denormal: 1.17549421e-38
        { 0x00000001, "140130", -45 },                // the smallest denormal: 1.40129846e-45
        { 0x00000003, "420390", -45 },                // 4.20389539e-45
    };
    for (const DigitsCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "bits 0x" << std::hex << c.dwBits);
        const SignificantDigits digits = RoundToSignificantDigits(c.dwBits);
        EXPECT_EQ(std::string(digits.szDigits), c.szDigits);
        EXPECT_EQ(digits.nExponent, c.nExponent);
    }
}
