#include "core/ExtendedFloat.h"

#include <cstring>

#include "core/TextFormat.h"

namespace {

// Room for the mantissa times 5^(EXTENDED_SHOWN_EXPONENT + 63): about 2770 bits, in 16-bit limbs
// so that every step is a 32-bit operation.
constexpr size_t BIG_LIMBS = 180;
constexpr size_t MAX_DIGITS = BIG_LIMBS * 5;
constexpr int EXPONENT_BIAS = 16383;
constexpr int MANTISSA_BITS = 63;              // below the explicit integer bit
constexpr uint32_t CHUNK = 10000;              // four decimal digits

// A natural number, lowest limb first. Static: the crash path keeps large buffers off the stack.
struct BigNumber {
    uint16_t awLimbs[BIG_LIMBS];
    size_t   nLimbs;
};

BigNumber g_big;
char g_szDigits[MAX_DIGITS + 1];

void Multiply(BigNumber& big, uint32_t dwFactor)
{
    uint32_t dwCarry = 0;
    for (size_t i = 0; i < big.nLimbs; ++i) {
        const uint32_t dw = big.awLimbs[i] * dwFactor + dwCarry;
        big.awLimbs[i] = static_cast<uint16_t>(dw);
        dwCarry = dw >> 16;
    }
    if (dwCarry != 0 && big.nLimbs < BIG_LIMBS)
        big.awLimbs[big.nLimbs++] = static_cast<uint16_t>(dwCarry);
}

uint32_t DivideWithRemainder(BigNumber& big, uint32_t dwDivisor)
{
    uint32_t dwRemainder = 0;
    for (size_t i = big.nLimbs; i-- > 0;) {
        const uint32_t dw = dwRemainder << 16 | big.awLimbs[i];
        big.awLimbs[i] = static_cast<uint16_t>(dw / dwDivisor);
        dwRemainder = dw % dwDivisor;
    }
    while (big.nLimbs > 0 && big.awLimbs[big.nLimbs - 1] == 0)
        --big.nLimbs;
    return dwRemainder;
}

// The decimal digits of the number, most significant first, without leading zeros.
const char* DecimalDigits(BigNumber& big)
{
    char* pch = g_szDigits + MAX_DIGITS;
    *pch = '\0';
    while (big.nLimbs > 0 && pch - g_szDigits >= 4) {
        uint32_t dwChunk = DivideWithRemainder(big, CHUNK);
        for (int i = 0; i < 4; ++i) {
            *--pch = static_cast<char>('0' + dwChunk % 10);
            dwChunk /= 10;
        }
    }
    while (*pch == '0' && pch[1] != '\0')
        ++pch;
    return pch;
}

// The first EXTENDED_DIGITS digits of szDigits rounded to nearest, ties to even, into szRounded;
// true when rounding carried into a new leading digit (999.. became 1000..).
bool RoundDigits(const char* szDigits, char* szRounded)
{
    const size_t nDigits = strlen(szDigits);
    memset(szRounded, '0', EXTENDED_DIGITS);
    szRounded[EXTENDED_DIGITS] = '\0';
    memcpy(szRounded, szDigits, nDigits < EXTENDED_DIGITS ? nDigits : EXTENDED_DIGITS);
    if (nDigits <= EXTENDED_DIGITS)
        return false;
    const char chNext = szDigits[EXTENDED_DIGITS];
    bool bBeyond = false;
    for (size_t i = EXTENDED_DIGITS + 1; i < nDigits && !bBeyond; ++i)
        bBeyond = szDigits[i] != '0';
    const bool bOdd = (szRounded[EXTENDED_DIGITS - 1] - '0') % 2 != 0;
    if (chNext < '5' || (chNext == '5' && !bBeyond && !bOdd))
        return false;
    for (size_t i = EXTENDED_DIGITS; i-- > 0;) {
        if (szRounded[i] != '9') {
            ++szRounded[i];
            return false;
        }
        szRounded[i] = '0';
    }
    szRounded[0] = '1';
    return true;
}

// %g's choice with a precision of EXTENDED_DIGITS: the plain form for exponents from -4 to below
// the precision, else d.ddde±XX; trailing zeros of the fraction dropped either way.
void WriteDecimal(char* pszBuf, size_t nSize, const char* szSign, const char* szRounded, int nExponent)
{
    size_t nSignificant = EXTENDED_DIGITS;
    while (nSignificant > 1 && szRounded[nSignificant - 1] == '0')
        --nSignificant;
    const int nShown = static_cast<int>(nSignificant);
    if (nExponent < -4 || nExponent >= static_cast<int>(EXTENDED_DIGITS)) {
        FormatText(pszBuf, nSize, "%s%c%s%.*se%c%02d", szSign, szRounded[0], nShown > 1 ? "." : "", nShown - 1,
                   szRounded + 1, nExponent < 0 ? '-' : '+', nExponent < 0 ? -nExponent : nExponent);
    } else if (nExponent >= 0) {
        const int nInteger = nExponent + 1;
        if (nShown <= nInteger)
            FormatText(pszBuf, nSize, "%s%.*s", szSign, nInteger, szRounded);
        else
            FormatText(pszBuf, nSize, "%s%.*s.%.*s", szSign, nInteger, szRounded, nShown - nInteger,
                       szRounded + nInteger);
    } else {
        FormatText(pszBuf, nSize, "%s0.%.*s%.*s", szSign, -nExponent - 1, "0000", nShown, szRounded);
    }
}

} // namespace

void FormatExtended(char* pszBuf, size_t nSize, const uint8_t* pbValue)
{
    uint64_t qwMantissa;
    memcpy(&qwMantissa, pbValue, sizeof qwMantissa);
    const unsigned nSignExponent = pbValue[8] | static_cast<unsigned>(pbValue[9]) << 8;
    const char* szSign = (nSignExponent & 0x8000) != 0 ? "-" : "";
    const int nExponentField = static_cast<int>(nSignExponent & 0x7FFF);
    const bool bIntegerBit = (qwMantissa >> 63) != 0;
    const uint64_t qwFraction = qwMantissa & ~(uint64_t{ 1 } << 63);

    if (nExponentField == 0x7FFF) {
        if (!bIntegerBit)
            FormatText(pszBuf, nSize, "invalid");            // pseudo-infinity or pseudo-NaN
        else if (qwFraction == 0)
            FormatText(pszBuf, nSize, "%sinf", szSign);
        else
            FormatText(pszBuf, nSize, "%s%snan", szSign, (qwFraction >> 62) != 0 ? "" : "s");
        return;
    }
    if (nExponentField != 0 && !bIntegerBit) {
        FormatText(pszBuf, nSize, "invalid");                // an unnormal
        return;
    }
    if (qwMantissa == 0) {
        FormatText(pszBuf, nSize, "%s0", szSign);
        return;
    }

    // value = mantissa * 2^nPower; a denormal's exponent is that of the smallest normal.
    const int nPower = (nExponentField == 0 ? 1 : nExponentField) - EXPONENT_BIAS - MANTISSA_BITS;
    int nTopBit = MANTISSA_BITS;
    while ((qwMantissa >> nTopBit & 1) == 0)
        --nTopBit;
    const int nBinaryExponent = nPower + nTopBit;
    if (nBinaryExponent > EXTENDED_SHOWN_EXPONENT || nBinaryExponent < -EXTENDED_SHOWN_EXPONENT) {
        FormatText(pszBuf, nSize, "%sabout 2^%d", szSign, nBinaryExponent);
        return;
    }

    // mantissa * 2^p for p >= 0; for p < 0 the same digits as mantissa * 5^-p, the point -p places in.
    for (size_t i = 0; i < 4; ++i)
        g_big.awLimbs[i] = static_cast<uint16_t>(qwMantissa >> (16 * i));
    g_big.nLimbs = 4;
    while (g_big.awLimbs[g_big.nLimbs - 1] == 0)
        --g_big.nLimbs;
    for (int i = 0; i < (nPower < 0 ? -nPower : nPower); ++i)
        Multiply(g_big, nPower < 0 ? 5 : 2);
    const char* szDigits = DecimalDigits(g_big);
    int nExponent = static_cast<int>(strlen(szDigits)) - 1 + (nPower < 0 ? nPower : 0);

    char szRounded[EXTENDED_DIGITS + 1];
    if (RoundDigits(szDigits, szRounded))
        ++nExponent;
    WriteDecimal(pszBuf, nSize, szSign, szRounded, nExponent);
}
