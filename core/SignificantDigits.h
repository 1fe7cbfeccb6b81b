// The six significant decimal digits of an IEEE single, rounded exactly from its bits: the value
// m * 2^e is an exact decimal fraction, so its digits come from integer arithmetic alone, and an
// exact tie goes to the even digit as the C standard's correctly rounded "%.5e" does. No C
// runtime's formatter takes part, so every runtime gives the same digits.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t SIGNIFICANT_DIGITS = 6;

struct SignificantDigits {
    char szDigits[SIGNIFICANT_DIGITS + 1];   // "123457"; "000000" for zero
    int  nExponent;                          // the decimal exponent of the first digit
};

// The digits of the magnitude of a finite single (the sign bit is ignored).
SignificantDigits RoundToSignificantDigits(uint32_t dwBits);
