// The forms of calls and jumps in raw code bytes: whether the bytes before an address end in a
// call (a likely return address), where patched bytes differ from the file's, and the jump or call
// that covers a difference. Portable: looks only at the bytes it is handed.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t LONGEST_CALL = 7;   // FF 94 SIB disp32 and FF 14 SIB disp32

// Whether the nBytes that end at a code address end in a call, that is whether the address is a
// likely return address. pbCode points at the first of the nBytes (at most LONGEST_CALL are used,
// the last ones); fewer bytes than a form needs rule that form out.
bool EndsWithCall(const uint8_t* pbCode, size_t nBytes);

// Whether the runs differ; if so, the offsets of the first and the last byte that differ.
bool FindDifference(const uint8_t* pbMemory, const uint8_t* pbFile, size_t nBytes, size_t& nFirst, size_t& nLast);

enum class JumpKind : uint8_t { NONE, CALL_REL, JUMP_REL, CALL_POINTER, JUMP_POINTER, PUSH_RET };

// A jump or call found in patched bytes, and where it leads.
struct JumpFound {
    JumpKind kind;
    uint32_t dwAt;          // address of the instruction
    uint32_t dwPointer;     // for the forms through a pointer: the pointer's address
    bool     bHaveTarget;   // false when the pointer could not be read
    uint32_t dwTarget;
};

// The jump or call in the bytes (the first at dwStart) that covers a byte from nFirst to nLast:
// E8/E9 rel32, FF 15/FF 25 through a pointer, push imm32 then ret. Tried first at nFirst, then
// starting up to 5 bytes before it (a call whose opcode byte stayed), then after it. For the forms
// through a pointer only the pointer's address is known here: bHaveTarget stays false.
JumpFound FindJump(const uint8_t* pbBytes, size_t nBytes, uint32_t dwStart, size_t nFirst, size_t nLast);
