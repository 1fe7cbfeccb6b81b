#include "core/ExtendedFloat.h"

#include <cstring>

#include "core/TextFormat.h"

namespace {

constexpr int EXTENDED_BIAS = 16383;
constexpr int SINGLE_BIAS = 127;
constexpr int SMALLEST_DENORMAL = -149;         // the power of two of the least single
constexpr uint32_t SINGLE_INFINITY = 0x7F800000;
constexpr uint32_t SINGLE_QUIET_NAN = 0x7FC00000;

struct Extended {
    uint64_t qwMantissa;
    uint32_t dwSign;           // 0 or 0x80000000, the single's sign bit
    int      nExponentField;
};

Extended Unpack(const uint8_t* pbValue)
{
    Extended value;
    memcpy(&value.qwMantissa, pbValue, sizeof value.qwMantissa);
    value.dwSign = (pbValue[9] & 0x80) != 0 ? 0x80000000 : 0;
    value.nExponentField = (pbValue[9] & 0x7F) << 8 | pbValue[8];
    return value;
}

// The encodings that the x87 rejects: no integer bit with a nonzero exponent.
bool IsInvalid(const Extended& value)
{
    return value.nExponentField != 0 && (value.qwMantissa >> 63) == 0;
}

// The power of two of the value's highest set bit; the mantissa is not zero.
int BinaryExponent(const Extended& value)
{
    int nTop = 63;
    while ((value.qwMantissa >> nTop & 1) == 0)
        --nTop;
    return (value.nExponentField == 0 ? 1 : value.nExponentField) - EXTENDED_BIAS - 63 + nTop;
}

} // namespace

bool NearestSingle(const uint8_t* pbValue, uint32_t& dwBits)
{
    const Extended value = Unpack(pbValue);
    if (IsInvalid(value))
        return false;
    if (value.nExponentField == 0x7FFF) {
        const bool bNan = (value.qwMantissa << 1) != 0;
        dwBits = value.dwSign | (bNan ? SINGLE_QUIET_NAN : SINGLE_INFINITY);
        return true;
    }
    if (value.qwMantissa == 0) {
        dwBits = value.dwSign;
        return true;
    }
    const int nExponent = BinaryExponent(value);
    if (nExponent > SINGLE_BIAS || nExponent < SMALLEST_DENORMAL)
        return false;

    // A normal single keeps 24 bits from the highest set one, a denormal down to 2^-149 only.
    const int nKeep = nExponent >= 1 - SINGLE_BIAS ? 24 : nExponent - SMALLEST_DENORMAL + 1;
    uint64_t qwNormal = value.qwMantissa;
    while ((qwNormal >> 63) == 0)
        qwNormal <<= 1;
    uint32_t dwKept = static_cast<uint32_t>(qwNormal >> (64 - nKeep));
    const uint64_t qwRest = qwNormal << nKeep;
    const uint64_t qwHalf = uint64_t{ 1 } << 63;
    if (qwRest > qwHalf || (qwRest == qwHalf && (dwKept & 1) != 0))
        ++dwKept;
    // The integer bit of a normal folds into its exponent; a carry of the rounding raises it, and a
    // denormal that rounds up to 2^-126 becomes the smallest normal by itself.
    const uint32_t dwExponent = nKeep == 24 ? static_cast<uint32_t>(nExponent + SINGLE_BIAS - 1) << 23 : 0;
    const uint32_t dwMagnitude = dwExponent + dwKept;
    dwBits = value.dwSign | dwMagnitude;
    return dwMagnitude < SINGLE_INFINITY;
}

void FormatExtended(char* pszBuf, size_t nSize, const uint8_t* pbValue)
{
    uint32_t dwBits;
    if (NearestSingle(pbValue, dwBits)) {
        FormatSingle(pszBuf, nSize, dwBits);
        return;
    }
    FormatText(pszBuf, nSize, "%s", IsInvalid(Unpack(pbValue)) ? "invalid" : "beyond a single's range");
}
