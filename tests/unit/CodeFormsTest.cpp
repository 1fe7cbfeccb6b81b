// The forms of calls and jumps in code bytes: the call test before a candidate return address, form
// by form, the difference of two runs, and the jump or call in patched bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/CodeForms.h"

namespace {

// One run of code bytes with the answer EndsWithCall has to give, used by the table below.
struct CallCase {
    const char*          szWhat;
    // Bytes in front of the call are allowed and ignored, but none may follow it: FF D0 passes and
    // FF D0 90 does not.
    std::vector<uint8_t> vbCode;   // the bytes that end at the candidate return address
    bool                 bCall;
};

// Near misses stand beside the forms they resemble. FF 54 08 has the length of a call with an
// 8-bit displacement, but 54 also asks for a SIB byte, so the whole instruction would be four
// bytes long. FF 54 24 08 has them and passes. The longest forms here take seven bytes: opcode,
// ModRM, SIB and a 32-bit displacement.
const CallCase g_callCases[] = {
    { "call rel32",                       { 0xE8, 0x10, 0x20, 0x30, 0x40 }, true },
    { "call rel32 after other code",      { 0x55, 0x8B, 0xE8, 0x00, 0x00, 0x00, 0x00 }, true },
    { "call rel32 cut short",             { 0xE8, 0x10, 0x20, 0x30 }, false },
    { "call eax",                         { 0xFF, 0xD0 }, true },
    { "call edi",                         { 0xFF, 0xD7 }, true },
    { "call far through a register (/3)", { 0xFF, 0xD8 }, false },
    { "jmp eax (/4)",                     { 0xFF, 0xE0 }, false },
    { "inc eax (/0)",                     { 0xFF, 0xC0 }, false },
    { "call [eax]",                       { 0xFF, 0x10 }, true },
    { "call [ebx]",                       { 0xFF, 0x13 }, true },
    { "call [esi]",                       { 0xFF, 0x16 }, true },
    { "call [edi]",                       { 0xFF, 0x17 }, true },
    { "FF 14 needs its SIB byte",         { 0x90, 0xFF, 0x14 }, false },
    { "FF 15 needs its disp32",           { 0x90, 0xFF, 0x15 }, false },
    { "call [esp] (SIB)",                 { 0xFF, 0x14, 0x24 }, true },
    { "call [eax+ecx*4] (SIB)",           { 0xFF, 0x14, 0x88 }, true },
    { "SIB with no base takes a disp32",  { 0xFF, 0x14, 0x85 }, false },
    { "call [0x00401000+eax*4]",          { 0xFF, 0x14, 0x85, 0x00, 0x10, 0x40, 0x00 }, true },
    { "call [abs32]",                     { 0xFF, 0x15, 0x00, 0x10, 0x40, 0x00 }, true },
    { "jmp [abs32] (/4)",                 { 0xFF, 0x25, 0x00, 0x10, 0x40, 0x00 }, false },
    { "call [eax+8]",                     { 0xFF, 0x50, 0x08 }, true },
    { "call [ebp+8]",                     { 0xFF, 0x55, 0x08 }, true },
    { "call [edi-4]",                     { 0xFF, 0x57, 0xFC }, true },
    { "FF 54 needs its SIB byte",         { 0xFF, 0x54, 0x08 }, false },
    { "call [esp+8] (SIB, disp8)",        { 0xFF, 0x54, 0x24, 0x08 }, true },
    { "call [eax+0x100]",                 { 0xFF, 0x90, 0x00, 0x01, 0x00, 0x00 }, true },
    { "call [ebp+0x100]",                 { 0xFF, 0x95, 0x00, 0x01, 0x00, 0x00 }, true },
    { "FF 94 needs its SIB byte",         { 0xFF, 0x94, 0x00, 0x01, 0x00, 0x00 }, false },
    { "call [esp+0x100] (SIB, disp32)",   { 0xFF, 0x94, 0x24, 0x00, 0x01, 0x00, 0x00 }, true },
    { "push [eax+8] (/6)",                { 0xFF, 0x70, 0x08 }, false },
    { "no call at all",                   { 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 }, false },
    { "a call that ends one byte early",  { 0xFF, 0xD0, 0x90 }, false },
    { "too few bytes for any form",       { 0xFF }, false },
};

// Both answers are checked for runs from one to seven bytes, so a form longer than the run has to
// be ruled out by the size before its opcode is read.
TEST(EndsWithCall, RecognisesEachCallFormByItsLength)
{
    for (const CallCase& c : g_callCases) {
        // An exact copy on the heap: a read before the first byte trips AddressSanitizer.
        std::unique_ptr<uint8_t[]> pbCode(new uint8_t[c.vbCode.size()]);
        memcpy(pbCode.get(), c.vbCode.data(), c.vbCode.size());
        EXPECT_EQ(EndsWithCall(pbCode.get(), c.vbCode.size()), c.bCall) << c.szWhat;
    }
}

TEST(EndsWithCall, LooksOnlyAtTheLastSevenBytes)
{
    // A long run of code: only the bytes right before the end decide.
    std::vector<uint8_t> vbCode(64, 0x90);
    // An E8 this far back would end at offset 5, long before the candidate address at offset 64.
    vbCode[0] = 0xE8;
    EXPECT_FALSE(EndsWithCall(vbCode.data(), vbCode.size()));
    // Two bytes turn the same run into one that ends with a call through a register.
    vbCode[vbCode.size() - 2] = 0xFF;
    vbCode[vbCode.size() - 1] = 0xD6;
    EXPECT_TRUE(EndsWithCall(vbCode.data(), vbCode.size()));
}

// Two runs of equal length and the span in which they differ. Both offsets count from 0 and both
// are included.
struct DifferenceCase {
    std::vector<uint8_t> vbMemory;
    std::vector<uint8_t> vbFile;
    bool   bDiffers;
    size_t nFirst;
    size_t nLast;
};

// The last case differs at offsets 1 and 3 and agrees at 2, and the answer is still the one span 1
// to 3. The first case has no bytes at all, which counts as no difference.
const DifferenceCase g_differenceCases[] = {
    { {}, {}, false, 0, 0 },
    { { 1, 2, 3 }, { 1, 2, 3 }, false, 0, 0 },
    { { 9, 2, 3 }, { 1, 2, 3 }, true, 0, 0 },
    { { 1, 2, 9 }, { 1, 2, 3 }, true, 2, 2 },
    { { 1, 9, 3, 9, 5 }, { 1, 2, 3, 4, 5 }, true, 1, 3 },
};

TEST(FindDifference, FindsTheFirstAndLastDifferingByte)
{
    for (const DifferenceCase& c : g_differenceCases) {
        // 77 lies past the end of these runs, so an offset that was not written shows up. When the
        // runs are equal the two values are not looked at.
        size_t nFirst = 77, nLast = 77;
        EXPECT_EQ(FindDifference(c.vbMemory.data(), c.vbFile.data(), c.vbMemory.size(), nFirst, nLast), c.bDiffers);
        if (c.bDiffers) {
            EXPECT_EQ(nFirst, c.nFirst);
            EXPECT_EQ(nLast, c.nLast);
        }
    }
}

// The address of the first byte in each run. Relative targets are counted from it, so a wrong base
// shows in dwTarget.
constexpr uint32_t START = 0x00500000;

// Patched bytes, the span that differs from the file and the jump that FindJump should report for
// them.
struct JumpCase {
    const char*          szWhat;
    std::vector<uint8_t> vbBytes;
    size_t               nFirst;
    size_t               nLast;
    // In order: the kind, the address of the instruction, the pointer's address, whether a target
    // is known and the target. A jump through a pointer gives the pointer's address but no target,
    // as the bytes do not hold what the pointer contains.
    JumpFound            expected;
};

// A relative target counts from the end of the instruction. In the first case the jump at offset 1
// ends at START + 6, and 0x00500006 + 0x0FAFFFFB = 0x10000001. A jump may start before the first
// difference if it reaches into it: the call at offset 1 covers offsets 1 to 5, so a change at 3
// finds it. One that covers 0 to 4 is not reported for a difference that starts at 5.
const JumpCase g_jumpCases[] = {
    { "jmp rel32 at the first difference", { 0x90, 0xE9, 0xFB, 0xFF, 0xAF, 0x0F, 0x90 }, 1, 5,
      { JumpKind::JUMP_REL, START + 1, 0, true, 0x10000001 } },
    { "call rel32 backwards", { 0xE8, 0xFB, 0xFF, 0xFF, 0xFF }, 0, 4, { JumpKind::CALL_REL, START, 0, true, START } },
    { "a call whose opcode byte stayed: only its target differs", { 0x90, 0xE8, 0x00, 0x10, 0x00, 0x00 }, 3, 3,
      { JumpKind::CALL_REL, START + 1, 0, true, START + 6 + 0x1000 } },
    { "call through a pointer", { 0xFF, 0x15, 0x00, 0x20, 0x00, 0x11 }, 0, 5,
      { JumpKind::CALL_POINTER, START, 0x11002000, false, 0 } },
    { "jump through a pointer", { 0x90, 0x90, 0xFF, 0x25, 0x44, 0x33, 0x22, 0x11 }, 2, 7,
      { JumpKind::JUMP_POINTER, START + 2, 0x11223344, false, 0 } },
    { "a call through another pointer: only the pointer's last byte differs", { 0xFF, 0x15, 0x00, 0x20, 0x00, 0x12 },
      5, 5, { JumpKind::CALL_POINTER, START, 0x12002000, false, 0 } },
    { "push imm32 then ret", { 0x68, 0x78, 0x56, 0x34, 0x12, 0xC3 }, 0, 5, { JumpKind::PUSH_RET, START, 0, true, 0x12345678 } },
    { "push imm32 without ret", { 0x68, 0x78, 0x56, 0x34, 0x12, 0x90 }, 0, 5, {} },
    { "a jump after the first difference", { 0xCC, 0xE9, 0x00, 0x00, 0x00, 0x00 }, 0, 1,
      { JumpKind::JUMP_REL, START + 1, 0, true, START + 6 } },
    { "a jump that ends before the first difference", { 0xE9, 0, 0, 0, 0, 0x90, 0x90 }, 5, 6, {} },
    { "a jump that does not fit in the bytes", { 0x90, 0xE9, 0x00, 0x00 }, 1, 3, {} },
    { "no jump at all", { 0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x08 }, 0, 5, {} },
};

TEST(FindJump, FindsTheFormsThatCoverTheDifference)
{
    for (const JumpCase& c : g_jumpCases) {
        // The span goes in along with the bytes, since a jump that the patch left alone must not
        // be reported.
        const JumpFound jump = FindJump(c.vbBytes.data(), c.vbBytes.size(), START, c.nFirst, c.nLast);
        EXPECT_EQ(jump.kind, c.expected.kind) << c.szWhat;
        // With no jump found, the kind is the whole answer and the other fields are left
        // unchecked.
        if (c.expected.kind == JumpKind::NONE)
            continue;
        EXPECT_EQ(jump.dwAt, c.expected.dwAt) << c.szWhat;
        EXPECT_EQ(jump.bHaveTarget, c.expected.bHaveTarget) << c.szWhat;
        // A zero is expected here for the relative and push forms, so a pointer left over from
        // another form would fail.
        EXPECT_EQ(jump.dwPointer, c.expected.dwPointer) << c.szWhat;
        EXPECT_EQ(jump.dwTarget, c.expected.dwTarget) << c.szWhat;
    }
}

} // namespace
