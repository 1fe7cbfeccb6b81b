// The call test on the code bytes before a candidate return address, form by form.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/CallBytes.h"

namespace {

// One run of code bytes and the answer EndsWithCall has to give for it.
struct CallCase {
    const char*          szWhat;
    // The end of the vector is the position that matters: a call counts when its last byte is the
    // last one here, whatever comes before it.
    std::vector<uint8_t> vbCode;   // the bytes that end at the candidate return address
    bool                 bCall;
};

// FF is a call only with /2 in the middle three bits of the next byte: D0 is 11 010 000, so it is
// a call, while D8 has 011 there and is not. The same byte sets the length. FF 14 85 is refused
// because that SIB byte asks for four more bytes, and with them the seven-byte form passes.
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

// The shortest run is one byte, so the length has to be checked before a form looks backwards from
// the end.
TEST(EndsWithCall, RecognisesEachCallFormByItsLength)
{
    for (const CallCase& c : g_callCases) {
        // An exact copy on the heap: a read before the first byte trips AddressSanitizer.
        std::unique_ptr<uint8_t[]> pbCode(new uint8_t[c.vbCode.size()]);
        // The copy has no spare bytes on either side, unlike a vector, whose capacity may be
        // larger than its size.
        memcpy(pbCode.get(), c.vbCode.data(), c.vbCode.size());
        EXPECT_EQ(EndsWithCall(pbCode.get(), c.vbCode.size()), c.bCall) << c.szWhat;
    }
}

TEST(EndsWithCall, LooksOnlyAtTheLastSevenBytes)
{
    // A long run of code: only the bytes right before the end decide.
    std::vector<uint8_t> vbCode(64, 0x90);
    // This call would return to offset 5, and the end is at 64, so it must not count.
    vbCode[0] = 0xE8;
    EXPECT_FALSE(EndsWithCall(vbCode.data(), vbCode.size()));
    // FF D6 is a two-byte call through a register, and now it ends exactly at the end of the run.
    vbCode[vbCode.size() - 2] = 0xFF;
    vbCode[vbCode.size() - 1] = 0xD6;
    EXPECT_TRUE(EndsWithCall(vbCode.data(), vbCode.size()));
}

} // namespace
