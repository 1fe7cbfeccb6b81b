// 64-bit division by a small divisor, against the compiler's own.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "core/WideDivision.h"

namespace {

TEST(DivideWide, AgreesWithTheCompilersDivision)
{
    // The fixed seed repeats the same numbers on each run, so a failure can be reproduced.
    std::mt19937_64 random(3);
    const uint16_t awDivisors[] = { 1, 2, 10, 60, 1000, 10000, 0xFFFF };
    const uint64_t aqwEdges[] = { 0, 1, 0xFFFF, 0x10000, 0xFFFFFFFF, 0x100000000, 0xFFFFFFFFFFFFFFFF };
    for (uint16_t wDivisor : awDivisors) {
        for (int i = 0; i < 1000 + 7; ++i) {
            // The edges come first; then the random shift of 0 to 63 bits spreads the values over
            // all magnitudes, where plain 64-bit numbers would nearly all be huge.
            const uint64_t qw = i < 7 ? aqwEdges[i] : random() >> (random() % 64);
            uint16_t wRemainder = 0xABCD;
            EXPECT_EQ(DivideWide(qw, wDivisor, wRemainder), qw / wDivisor) << qw << " / " << wDivisor;
            EXPECT_EQ(wRemainder, qw % wDivisor) << qw << " % " << wDivisor;
        }
    }
}

} // namespace
