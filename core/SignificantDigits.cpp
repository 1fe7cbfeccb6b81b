#include "core/SignificantDigits.h"

namespace {

constexpr int MANTISSA_BITS = 23;
constexpr int EXPONENT_BIAS = 127;
constexpr uint32_t LOW_MASK = (1u << MANTISSA_BITS) - 1;
// The value is m * 2^e with m < 2^24 and -149 <= e <= 104. For e < 0 it is (m * 5^-e) / 10^-e, and
// m * 5^149 < 2^371; for e >= 0 it is m * 2^e < 2^128. Twelve 32-bit words hold either.
constexpr size_t WORDS = 12;
constexpr uint32_t FIVE_POWER_13 = 1220703125;   // the largest power of five below 2^31
// Digits are taken four at a time: with a divisor below 2^16, every step of the long division fits
// in 32 bits, and the plugin needs no 64-bit division routine of the compiler's.
constexpr uint32_t CHUNK = 10000;
constexpr size_t CHUNK_DIGITS = 4;
// 2^384 has 116 decimal digits: twenty-nine chunks of four.
constexpr size_t MAX_DIGITS = 29 * CHUNK_DIGITS;

// An unsigned integer of WORDS words, least significant first.
struct Wide {
    uint32_t adw[WORDS];
};

void MultiplySmall(Wide& n, uint32_t dwFactor)
{
    uint64_t qwCarry = 0;
    for (uint32_t& dw : n.adw) {
        const uint64_t qw = uint64_t{ dw } * dwFactor + qwCarry;
        dw = static_cast<uint32_t>(qw);
        qwCarry = qw >> 32;
    }
}

void ShiftLeft(Wide& n, int nBits)
{
    const size_t nWords = static_cast<size_t>(nBits) / 32;
    const int nRest = nBits % 32;
    for (size_t i = WORDS; i-- > 0;) {
        const uint32_t dwHigh = i >= nWords ? n.adw[i - nWords] : 0;
        const uint32_t dwLow = i >= nWords + 1 ? n.adw[i - nWords - 1] : 0;
        n.adw[i] = nRest == 0 ? dwHigh : (dwHigh << nRest) | (dwLow >> (32 - nRest));
    }
}

// Divides in place by a divisor below 2^16, a half word at a time, and returns the remainder.
uint32_t DivideSmall(Wide& n, uint32_t dwDivisor)
{
    uint32_t dwRest = 0;
    for (size_t i = WORDS; i-- > 0;) {
        const uint32_t dwHigh = (dwRest << 16) | (n.adw[i] >> 16);
        const uint32_t dwLow = ((dwHigh % dwDivisor) << 16) | (n.adw[i] & 0xFFFF);
        n.adw[i] = (dwHigh / dwDivisor) << 16 | dwLow / dwDivisor;
        dwRest = dwLow % dwDivisor;
    }
    return dwRest;
}

bool IsZero(const Wide& n)
{
    for (uint32_t dw : n.adw)
        if (dw != 0)
            return false;
    return true;
}

// The decimal digits of n, most significant first, without leading zeros; returns their count.
size_t DecimalText(Wide n, char* pszDigits)
{
    char szReversed[MAX_DIGITS];
    size_t nDigits = 0;
    while (!IsZero(n) && nDigits < MAX_DIGITS) {
        uint32_t dwChunk = DivideSmall(n, CHUNK);
        for (size_t i = 0; i < CHUNK_DIGITS; ++i, dwChunk /= 10)
            szReversed[nDigits++] = static_cast<char>('0' + dwChunk % 10);
    }
    while (nDigits > 1 && szReversed[nDigits - 1] == '0')
        --nDigits;
    for (size_t i = 0; i < nDigits; ++i)
        pszDigits[i] = szReversed[nDigits - 1 - i];
    return nDigits;
}

} // namespace

SignificantDigits RoundToSignificantDigits(uint32_t dwBits)
{
    SignificantDigits result = { "000000", 0 };
    const int nBiased = static_cast<int>((dwBits >> MANTISSA_BITS) & 0xFF);
    uint32_t dwMantissa = dwBits & LOW_MASK;
    if (nBiased == 0 && dwMantissa == 0)
        return result;
    // Denormals have no implicit bit and the exponent of the smallest normal.
    int nBinary = (nBiased == 0 ? 1 : nBiased) - EXPONENT_BIAS - MANTISSA_BITS;
    if (nBiased != 0)
        dwMantissa |= LOW_MASK + 1;

    // The value is n * 10^-nScale exactly.
    Wide n = {};
    n.adw[0] = dwMantissa;
    int nScale = 0;
    if (nBinary >= 0) {
        ShiftLeft(n, nBinary);
    } else {
        nScale = -nBinary;
        int nFives = nScale;
        for (; nFives >= 13; nFives -= 13)
            MultiplySmall(n, FIVE_POWER_13);
        uint32_t dwRest = 1;
        for (; nFives > 0; --nFives)
            dwRest *= 5;
        MultiplySmall(n, dwRest);
    }

    char szAll[MAX_DIGITS];
    const size_t nDigits = DecimalText(n, szAll);
    result.nExponent = static_cast<int>(nDigits) - 1 - nScale;
    for (size_t i = 0; i < SIGNIFICANT_DIGITS; ++i)
        result.szDigits[i] = i < nDigits ? szAll[i] : '0';

    // Round half to even on the digits beyond the sixth, all of which are exact.
    if (nDigits <= SIGNIFICANT_DIGITS)
        return result;
    const char chNext = szAll[SIGNIFICANT_DIGITS];
    bool bBeyondNext = false;
    for (size_t i = SIGNIFICANT_DIGITS + 1; i < nDigits; ++i)
        bBeyondNext = bBeyondNext || szAll[i] != '0';
    const bool bOddLast = (result.szDigits[SIGNIFICANT_DIGITS - 1] - '0') % 2 != 0;
    const bool bUp = chNext > '5' || (chNext == '5' && (bBeyondNext || bOddLast));
    if (!bUp)
        return result;
    int i = static_cast<int>(SIGNIFICANT_DIGITS) - 1;
    for (; i >= 0 && result.szDigits[i] == '9'; --i)
        result.szDigits[i] = '0';
    if (i >= 0) {
        ++result.szDigits[i];
    } else {
        // 999999.5 and the like: the digits carry into the next decade.
        result.szDigits[0] = '1';
        ++result.nExponent;
    }
    return result;
}
