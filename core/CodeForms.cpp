/*
 * Recognises x86 calls and jumps by their byte patterns, without a full disassembler. One part
 * looks backwards from a possible return address. The other serves patched code: FindDifference
 * gives the range of changed bytes, and FindJump takes that range and tries the table of forms
 * around it. A match is therefore likely, not certain.
 */
#include "core/CodeForms.h"

#include <cstring>

namespace {

// Five back reaches the opcode of a 6-byte form of which only the last byte differs.
constexpr size_t CALL_OPCODE_BEFORE = 5;   // how far before the first difference a form may start

struct JumpForm {
    JumpKind kind;
    uint8_t  abOpcode[2];
    size_t   nOpcode;
    size_t   nLength;
};

// The length of PUSH_RET counts the ret after the 5-byte push; JumpAt checks that byte separately.
const JumpForm g_jumpForms[] = {
    { JumpKind::CALL_REL, { 0xE8, 0 }, 1, 5 },
    { JumpKind::JUMP_REL, { 0xE9, 0 }, 1, 5 },
    { JumpKind::CALL_POINTER, { 0xFF, 0x15 }, 2, 6 },
    { JumpKind::JUMP_POINTER, { 0xFF, 0x25 }, 2, 6 },
    { JumpKind::PUSH_RET, { 0x68, 0 }, 1, 6 },
};

// The length of the FF /2 call whose ModRM byte (and SIB byte, when it has one) these are.
size_t CallFormLength(uint8_t bModRm, uint8_t bSib)
{
    const unsigned nMod = bModRm >> 6;
    const unsigned nRm = bModRm & 7;
    // For example, ModRM 0x15 is mod 0, rm 5: 6 bytes. 0x94 is mod 2, rm 4: 7 bytes with its SIB
    // and disp32.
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

uint32_t Word32(const uint8_t* pb)
{
    uint32_t dw;
    // Copied because an operand inside code can lie at any alignment.
    memcpy(&dw, pb, sizeof dw);
    return dw;
}

bool JumpAt(const uint8_t* pbBytes, size_t nBytes, uint32_t dwStart, size_t nAt, JumpFound& jump)
{
    for (const JumpForm& form : g_jumpForms) {
        if (nAt + form.nLength > nBytes || memcmp(pbBytes + nAt, form.abOpcode, form.nOpcode) != 0)
            continue;
        if (form.kind == JumpKind::PUSH_RET && pbBytes[nAt + 5] != 0xC3)
            continue;
        const uint32_t dwAt = dwStart + static_cast<uint32_t>(nAt);
        const uint32_t dwValue = Word32(pbBytes + nAt + form.nOpcode);
        jump = { form.kind, dwAt, 0, true, dwValue };
        // The displacement counts from the next instruction and wraps modulo 2^32: at 0x00401000 a
        // value of 0xFFFFFFF0 leads to 0x00400FF5.
        if (form.kind == JumpKind::CALL_REL || form.kind == JumpKind::JUMP_REL)
            jump.dwTarget = dwAt + 5 + dwValue;
        if (form.kind == JumpKind::CALL_POINTER || form.kind == JumpKind::JUMP_POINTER)
            jump = { form.kind, dwAt, dwValue, false, 0 };
        return true;
    }
    return false;
}

} // namespace

bool EndsWithCall(const uint8_t* pbCode, size_t nBytes)
{
    const uint8_t* pbEnd = pbCode + nBytes;
    if (nBytes >= 5 && pbEnd[-5] == 0xE8)
        return true;
    for (size_t nLength = 2; nLength <= LONGEST_CALL && nLength <= nBytes; ++nLength) {
        const uint8_t* pbInstr = pbEnd - nLength;
        // The middle three bits of ModRM select the operation: 0x15 passes as a call, while 0x25
        // is a jump and does not.
        if (pbInstr[0] != 0xFF || (pbInstr[1] & 0x38) != 0x10)
            continue;
        const uint8_t bSib = nLength >= 3 ? pbInstr[2] : 0;
        if (CallFormLength(pbInstr[1], bSib) == nLength)
            return true;
    }
    return false;
}

bool FindDifference(const uint8_t* pbMemory, const uint8_t* pbFile, size_t nBytes, size_t& nFirst, size_t& nLast)
{
    bool bDiffers = false;
    for (size_t i = 0; i < nBytes; ++i) {
        // When the runs are equal, nFirst and nLast stay as the caller left them.
        if (pbMemory[i] == pbFile[i])
            continue;
        if (!bDiffers)
            nFirst = i;
        nLast = i;
        bDiffers = true;
    }
    return bDiffers;
}

JumpFound FindJump(const uint8_t* pbBytes, size_t nBytes, uint32_t dwStart, size_t nFirst, size_t nLast)
{
    JumpFound jump = {};
    // At the first difference, then back from it, then forward to the last.
    for (size_t nBack = 0; nBack <= CALL_OPCODE_BEFORE && nBack <= nFirst; ++nBack) {
        const size_t nAt = nFirst - nBack;
        if (!JumpAt(pbBytes, nBytes, dwStart, nAt, jump))
            continue;
        const size_t nLength = jump.kind == JumpKind::CALL_REL || jump.kind == JumpKind::JUMP_REL ? 5 : 6;
        // The form must reach the difference: a 5-byte call at offset 5 ends before offset 10 and
        // does not cover it.
        if (nAt + nLength > nFirst)
            return jump;
    }
    for (size_t nAt = nFirst + 1; nAt <= nLast; ++nAt)
        if (JumpAt(pbBytes, nBytes, dwStart, nAt, jump))
            return jump;
    return {};
}
