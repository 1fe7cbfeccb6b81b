// Script locations as the script editor counts them: each block's first and last byte and the bytes
// just outside them, in hex and decimal, a mission's jump form, main.scm past its loaded part and
// streamed scripts by name.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/ScriptLocation.h"

namespace {

// Nothing of the game's tables read: main.scm may fill all the room before the mission block.
const ScriptMemory g_nothingRead = {};

// main.scm's main part of 0x29F00 bytes, and two streamed scripts loaded: 'gang' of 0x400 bytes at
// 0x06300000 and an entry whose 20-byte name has no terminator, of 0x10 bytes at 0x06300400 (right
// after it); a third entry with no memory, and a fourth at 0x06400000 whose size is negative.
ScriptMemory Loaded()
{
    ScriptMemory memory = {};
    memory.bHaveMainSize = true;
    memory.dwMainSize = 0x29F00;
    memory.bHaveStreamed = true;
    memory.aStreamed[3] = { 0x06300000, 1, 0, 7, "gang", 0x400 };
    memory.aStreamed[5] = { 0x06300400, 1, 0, 8, {}, 0x10 };
    memcpy(memory.aStreamed[5].szName, "abcdefghijklmnopqrst", STREAMED_NAME_LENGTH);
    memory.aStreamed[6] = { 0, 0, 0, 9, "unloaded", 0x100 };
    memory.aStreamed[7] = { 0x06400000, 1, 0, 10, "negative", -0x10 };
    return memory;
}

struct LocationCase {
    bool bLoaded;   // Loaded(), or nothing read
    uint32_t dwAddress;
    const char* szText;
};

// 0x00A49960 is the script space's start, 200,000 bytes later (0x00A7A6A0) the mission block's,
// 69,000 bytes after that (0x00A8B428) the space's end: written out here, not taken from the contract.
const LocationCase g_locations[] = {
    { false, 0x00000000, "outside the script space" },
    { false, 0x00A4995F, "outside the script space" },
    { false, 0x00A49960, "main.scm+0x0 (0)" },
    { false, 0x00A49961, "main.scm+0x1 (1)" },
    { false, 0x00A49A83, "main.scm+0x123 (291)" },
    { false, 0x00A63C13, "main.scm+0x1A2B3 (107187)" },
    { false, 0x00A7A69F, "main.scm+0x30D3F (199999)" },
    { false, 0x00A7A6A0, "mission+0x0 (0, jump -0)" },
    { false, 0x00A7A6A1, "mission+0x1 (1, jump -1)" },
    { false, 0x00A7AB36, "mission+0x496 (1174, jump -1174)" },
    { false, 0x00A8B427, "mission+0x10D87 (68999, jump -68999)" },
    { false, 0x00A8B428, "outside the script space" },
    { false, 0x00A8B42C, "outside the script space" },
    { false, 0x06300000, "outside the script space" },
    { false, 0xFFFFFFFF, "outside the script space" },
    { true, 0x00A49960, "main.scm+0x0 (0)" },
    { true, 0x00A7385F, "main.scm+0x29EFF (171775)" },
    { true, 0x00A73860, "in no loaded code (script space+0x29F00, 171776)" },
    { true, 0x00A7A69F, "in no loaded code (script space+0x30D3F, 199999)" },
    { true, 0x00A7A6A0, "mission+0x0 (0, jump -0)" },
    { true, 0x062FFFFF, "outside the script space" },
    { true, 0x06300000, "script.img 'gang'+0x0 (0)" },
    { true, 0x0630012C, "script.img 'gang'+0x12C (300)" },
    { true, 0x063003FF, "script.img 'gang'+0x3FF (1023)" },
    { true, 0x06300400, "script.img 'abcdefghijklmnopqrst'+0x0 (0)" },
    { true, 0x0630040F, "script.img 'abcdefghijklmnopqrst'+0xF (15)" },
    { true, 0x06300410, "outside the script space" },
    { true, 0x00000010, "outside the script space" },
    { true, 0x06400000, "outside the script space" },
    { true, 0x06400010, "outside the script space" },
};

TEST(ScriptLocationText, InTheEditorsTermsAtAndAroundEveryBound)
{
    const ScriptMemory loaded = Loaded();
    for (const LocationCase& c : g_locations) {
        char szText[80];
        ScriptLocationText(szText, sizeof szText, c.dwAddress, c.bLoaded ? loaded : g_nothingRead);
        EXPECT_STREQ(szText, c.szText) << std::hex << c.dwAddress << (c.bLoaded ? " loaded" : " nothing read");
    }
}

TEST(ScriptLocationText, AMainPartLargerThanItsRoomEndsAtTheMissionBlock)
{
    ScriptMemory memory = Loaded();
    memory.dwMainSize = 0xFFFFFFFF;
    char szText[80];
    ScriptLocationText(szText, sizeof szText, 0x00A7A69F, memory);
    EXPECT_STREQ(szText, "main.scm+0x30D3F (199999)");
    ScriptLocationText(szText, sizeof szText, 0x00A7A6A0, memory);
    EXPECT_STREQ(szText, "mission+0x0 (0, jump -0)");
}

TEST(ScriptLocationText, AStreamedNameWithBytesThatWouldBreakTheLine)
{
    ScriptMemory memory = Loaded();
    memcpy(memory.aStreamed[3].szName, "g\r\n\x7F", 5);
    char szText[80];
    ScriptLocationText(szText, sizeof szText, 0x06300001, memory);
    EXPECT_STREQ(szText, "script.img 'g??" "?'+0x1 (1)");
}

TEST(ScriptLocationOf, GivesTheAreaTheOffsetAndTheEntry)
{
    const ScriptMemory loaded = Loaded();
    EXPECT_EQ(ScriptLocationOf(0x00A7A69F, g_nothingRead).area, ScriptArea::MAIN_SCRIPT);
    EXPECT_EQ(ScriptLocationOf(0x00A7A69F, g_nothingRead).dwOffset, 199999u);
    EXPECT_EQ(ScriptLocationOf(0x00A7A69F, loaded).area, ScriptArea::NO_CODE);
    EXPECT_EQ(ScriptLocationOf(0x00A8B427, loaded).area, ScriptArea::MISSION);
    EXPECT_EQ(ScriptLocationOf(0x00A8B427, loaded).dwOffset, 68999u);
    EXPECT_EQ(ScriptLocationOf(0x0630040F, loaded).area, ScriptArea::STREAMED);
    EXPECT_EQ(ScriptLocationOf(0x0630040F, loaded).nStreamed, 5u);
    EXPECT_EQ(ScriptLocationOf(0x00A8B428, loaded).area, ScriptArea::OUTSIDE);
}

TEST(StreamedScriptAt, OnlyALoadedScriptsStart)
{
    const ScriptMemory loaded = Loaded();
    EXPECT_EQ(StreamedScriptAt(0x06300000, loaded), 3u);
    EXPECT_EQ(StreamedScriptAt(0x06300400, loaded), 5u);
    EXPECT_EQ(StreamedScriptAt(0x06300001, loaded), STREAMED_SCRIPT_COUNT);
    EXPECT_EQ(StreamedScriptAt(0, loaded), STREAMED_SCRIPT_COUNT);
    EXPECT_EQ(StreamedScriptAt(0x06300000, g_nothingRead), STREAMED_SCRIPT_COUNT);
}

// A thread's name field of 8 bytes holds no terminator when the name has 8 characters: nothing
// past the field is read (the block ends there).
TEST(QuotedName, AnEightCharacterNameEndsAtItsField)
{
    std::unique_ptr<char[]> pName(new char[THREAD_NAME_LENGTH]);
    memcpy(pName.get(), "abcdefgh", THREAD_NAME_LENGTH);
    char szText[16];
    QuotedName(szText, sizeof szText, pName.get(), THREAD_NAME_LENGTH);
    EXPECT_STREQ(szText, "'abcdefgh'");
}

TEST(ScriptLocationText, CutsToTheBufferAndTerminates)
{
    char szText[8];
    ScriptLocationText(szText, sizeof szText, 0x00A7A69F, g_nothingRead);
    EXPECT_STREQ(szText, "main.sc");
}

} // namespace
