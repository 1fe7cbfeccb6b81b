// The x87 registers' 80-bit extended values as text, from their bytes: exact decimal arithmetic on
// integers, so that every runtime writes the same digits (none is asked to format a long double).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t EXTENDED_DIGITS = 10;         // significant digits shown
constexpr int    EXTENDED_SHOWN_EXPONENT = 1100; // beyond 2^±this only the power of two is shown

// Writes the 10 bytes (mantissa first, little-endian, then sign and exponent) as "%.10Lg" of the C
// standard would: 10 significant digits, rounded to nearest with ties to even, trailing zeros
// dropped, an exponent of at least two digits; "inf", "nan", "snan", and "invalid" for encodings
// that the x87 rejects. Values too large or small for the decimal arithmetic show as a power of two.
void FormatExtended(char* pszBuf, size_t nSize, const uint8_t* pbValue);
