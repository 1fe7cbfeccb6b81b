// The x87 registers' 80-bit extended values as text. Each is rounded to the nearest single, the
// type of the game's data, with integer arithmetic (no runtime is asked to convert a long double),
// and written as the report writes singles.
#pragma once

#include <cstddef>
#include <cstdint>

// The single nearest to the 10 bytes (mantissa first, little-endian, then sign and exponent), ties
// to even, as the x87 rounds; false, with no bits, for a value that has no single: a NaN keeps its
// sign and is quiet, an infinity stays one, but a value beyond the single's range, or an encoding
// that the x87 rejects, gives false.
bool NearestSingle(const uint8_t* pbValue, uint32_t& dwBits);

// The value as FormatSingle writes the nearest single, "invalid" for an encoding that the x87
// rejects, and "beyond a single's range" for a value that has no single.
void FormatExtended(char* pszBuf, size_t nSize, const uint8_t* pbValue);
