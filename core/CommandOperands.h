// Where the last command's parameters came from: its bytes in the script decoded, each parameter a
// local variable, a global variable or a number written in the script. Portable: plain data in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/HostContract.h"

constexpr size_t COMMAND_BYTES = 48;   // bytes kept from the last command's instruction on

enum class OperandKind : uint8_t { NUMBER, LOCAL, GLOBAL };

struct Operand {
    OperandKind kind;
    uint16_t    wIndex;   // n of n@, or a global's byte offset
};

struct CommandOperands {
    size_t  nOperands;   // at most SCRIPT_PARAM_SLOTS
    Operand aOperands[SCRIPT_PARAM_SLOTS];
};

// Decodes the parameters in pbBytes (the command's bytes, opcode first) up to nEnd, the bytes that
// the handler had read when the thread's IP was taken; false when they do not decode exactly to
// nEnd in known types.
bool DecodeOperands(const uint8_t* pbBytes, size_t nBytes, size_t nEnd, CommandOperands& operands);

// "2@", "&1234" (a global by its byte offset, as the script editor writes it) or "a number in the script".
void OperandText(char* pszBuf, size_t nSize, const Operand& operand);
