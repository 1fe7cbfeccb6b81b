#include "core/CallBytes.h"

namespace {

// The length of the FF /2 call whose ModRM byte (and SIB byte, when it has one) these are.
size_t CallFormLength(uint8_t bModRm, uint8_t bSib)
{
    const unsigned nMod = bModRm >> 6;
    const unsigned nRm = bModRm & 7;
    switch (nMod) {
    case 0:
        if (nRm == 4)
            return (bSib & 7) == 5 ? 7 : 3;   // SIB with no base register takes a disp32
        return nRm == 5 ? 6 : 2;              // rm 5 alone is an absolute disp32
    case 1:
        return nRm == 4 ? 4 : 3;
    case 2:
        return nRm == 4 ? 7 : 6;
    default:
        return 2;
    }
}

} // namespace

bool EndsWithCall(const uint8_t* pbCode, size_t nBytes)
{
    const uint8_t* pbEnd = pbCode + nBytes;
    if (nBytes >= 5 && pbEnd[-5] == 0xE8)
        return true;
    for (size_t nLength = 2; nLength <= LONGEST_CALL && nLength <= nBytes; ++nLength) {
        const uint8_t* pbInstr = pbEnd - nLength;
        if (pbInstr[0] != 0xFF || (pbInstr[1] & 0x38) != 0x10)
            continue;
        const uint8_t bSib = nLength >= 3 ? pbInstr[2] : 0;
        if (CallFormLength(pbInstr[1], bSib) == nLength)
            return true;
    }
    return false;
}
