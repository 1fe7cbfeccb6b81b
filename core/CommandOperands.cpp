/*
 * Splits a script command's bytes into its operands and words each one for the report. Decoding
 * succeeds only when the operands end exactly at nEnd, so a caller must check the result: after a
 * false, the operands found so far are still in the list.
 */
#include "core/CommandOperands.h"

#include "core/TextFormat.h"

namespace {

constexpr size_t OPCODE_BYTES = 2;

// The bytes of a parameter's value after its type byte; 0 for a type that does not go into a slot.
size_t ValueBytes(uint8_t bType)
{
    switch (bType) {
    case OPERAND_INT8:
        return 1;
    case OPERAND_GLOBAL:
    case OPERAND_LOCAL:
    case OPERAND_INT16:
        return 2;
    case OPERAND_INT32:
    case OPERAND_FLOAT:
        return 4;
    default:
        return 0;
    }
}

} // namespace

bool DecodeOperands(const uint8_t* pbBytes, size_t nBytes, size_t nEnd, CommandOperands& operands)
{
    operands.nOperands = 0;
    if (nEnd > nBytes)
        return false;
    size_t nAt = OPCODE_BYTES;
    while (nAt < nEnd && operands.nOperands < SCRIPT_PARAM_SLOTS) {
        const uint8_t bType = pbBytes[nAt];
        const size_t nValue = ValueBytes(bType);
        // An unknown type has no known length, so nothing after it could be located.
        if (nValue == 0 || nAt + 1 + nValue > nEnd)
            return false;
        // Low byte first: 2C 01 gives 300. An INT8 has no second byte to read.
        const uint16_t wIndex = static_cast<uint16_t>(pbBytes[nAt + 1] | (nValue > 1 ? pbBytes[nAt + 2] << 8 : 0));
        const OperandKind kind = bType == OPERAND_LOCAL ? OperandKind::LOCAL
                                 : bType == OPERAND_GLOBAL ? OperandKind::GLOBAL : OperandKind::NUMBER;
        operands.aOperands[operands.nOperands++] = { kind, wIndex };
        nAt += 1 + nValue;
    }
    // Also false when the slots ran out before nEnd, or when nEnd is less than the opcode's two
    // bytes.
    return nAt == nEnd;
}

void OperandText(char* pszBuf, size_t nSize, const Operand& operand)
{
    switch (operand.kind) {
    case OperandKind::LOCAL:
        FormatText(pszBuf, nSize, "%u@", operand.wIndex);
        break;
    case OperandKind::GLOBAL:
        FormatText(pszBuf, nSize, "&%u", operand.wIndex);
        break;
    case OperandKind::NUMBER:
        FormatText(pszBuf, nSize, "a number in the script");
        break;
    }
}
