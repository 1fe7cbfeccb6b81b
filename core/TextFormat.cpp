/*
 * Formats bounded text and prints single-precision values the same way on both runtimes. The
 * variadic functions end in FormatTextV, which alone picks the runtime's formatter and sets the
 * terminator; FormatSingle lays out digits that were already rounded from the bits.
 */
#include "core/TextFormat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/SignificantDigits.h"

void FormatTextV(char* pszBuf, size_t nSize, const char* szFormat, va_list args)
{
    // Without room for the terminator, nSize - 1 would wrap.
    if (nSize == 0)
        return;
#ifdef _WIN32
    _vsnprintf(pszBuf, nSize - 1, szFormat, args);
#else
    vsnprintf(pszBuf, nSize, szFormat, args);
#endif
    pszBuf[nSize - 1] = '\0';
}

void FormatText(char* pszBuf, size_t nSize, const char* szFormat, ...)
{
    va_list args;
    va_start(args, szFormat);
    FormatTextV(pszBuf, nSize, szFormat, args);
    va_end(args);
}

void AppendText(char* pszBuf, size_t nSize, const char* szFormat, ...)
{
    const size_t nLength = strlen(pszBuf);
    va_list args;
    va_start(args, szFormat);
    // The text held must end within nSize, or the difference wraps. A full buffer leaves size 1,
    // and nothing is added.
    FormatTextV(pszBuf + nLength, nSize - nLength, szFormat, args);
    va_end(args);
}

void FormatSingle(char* pszBuf, size_t nSize, uint32_t dwBits)
{
    float fValue;
    memcpy(&fValue, &dwBits, sizeof fValue);
    const char* szSign = (dwBits >> 31) != 0 ? "-" : "";

    if (std::isnan(fValue)) {
        FormatText(pszBuf, nSize, "%snan", szSign);
        return;
    }
    if (std::isinf(fValue)) {
        FormatText(pszBuf, nSize, "%sinf", szSign);
        return;
    }

    const SignificantDigits digits = RoundToSignificantDigits(dwBits);
    const char* szDigits = digits.szDigits;
    const int nExponent = digits.nExponent;

    char szMantissa[24];
    if (nExponent < -4 || nExponent >= 6) {
        FormatText(szMantissa, sizeof szMantissa, "%c.%s", szDigits[0], szDigits + 1);
    } else if (nExponent >= 0) {
        FormatText(szMantissa, sizeof szMantissa, "%.*s.%s", nExponent + 1, szDigits, szDigits + nExponent + 1);
    } else {
        // Digits 123456 with exponent -3 take two zeros: 0.00123456. Exponent -4 takes three, the
        // most needed.
        FormatText(szMantissa, sizeof szMantissa, "0.%.*s%s", -nExponent - 1, "0000", szDigits);
    }

    // Drop trailing zeros of the fraction, then a bare decimal point.
    size_t nLength = strlen(szMantissa);
    // Each layout above wrote a point, which stops the loop: "100000." loses the point but keeps
    // its zeros.
    while (szMantissa[nLength - 1] == '0')
        szMantissa[--nLength] = '\0';
    if (szMantissa[nLength - 1] == '.')
        szMantissa[--nLength] = '\0';

    if (nExponent < -4 || nExponent >= 6)
        FormatText(pszBuf, nSize, "%s%se%c%02d", szSign, szMantissa, nExponent < 0 ? '-' : '+', abs(nExponent));
    else
        FormatText(pszBuf, nSize, "%s%s", szSign, szMantissa);
}
