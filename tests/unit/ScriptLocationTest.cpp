// Script locations: each block's first and last byte, and the bytes just outside them.
#include <gtest/gtest.h>

#include <string>

#include "core/ScriptLocation.h"

namespace {

struct LocationCase {
    uint32_t dwAddress;
    const char* szText;
};

// 0x00A49960 is the script space's start, 200,000 bytes later (0x00A7A6A0) the mission block's,
// 69,000 bytes after that (0x00A8B428) the space's end: written out here, not taken from the contract.
const LocationCase g_locations[] = {
    { 0x00000000, "outside the script space" },
    { 0x00A4995F, "outside the script space" },
    { 0x00A49960, "main.scm+0x0" },
    { 0x00A49961, "main.scm+0x1" },
    { 0x00A49A83, "main.scm+0x123" },
    { 0x00A7A69F, "main.scm+0x30D3F" },
    { 0x00A7A6A0, "mission+0x0" },
    { 0x00A7A6A1, "mission+0x1" },
    { 0x00A8B427, "mission+0x10D87" },
    { 0x00A8B428, "outside the script space" },
    { 0x00A8B42C, "outside the script space" },
    { 0xFFFFFFFF, "outside the script space" },
};

TEST(ScriptLocationText, AtAndAroundTheBoundsOfBothBlocks)
{
    for (const LocationCase& c : g_locations) {
        char szText[64];
        ScriptLocationText(szText, sizeof szText, c.dwAddress);
        EXPECT_STREQ(szText, c.szText) << std::hex << c.dwAddress;
    }
}

TEST(ScriptLocationOf, GivesTheAreaAndTheOffsetInIt)
{
    EXPECT_EQ(ScriptLocationOf(0x00A7A69F).area, ScriptArea::MAIN_SCRIPT);
    EXPECT_EQ(ScriptLocationOf(0x00A7A69F).dwOffset, 199999u);
    EXPECT_EQ(ScriptLocationOf(0x00A8B427).area, ScriptArea::MISSION);
    EXPECT_EQ(ScriptLocationOf(0x00A8B427).dwOffset, 68999u);
    EXPECT_EQ(ScriptLocationOf(0x00A8B428).area, ScriptArea::OUTSIDE);
    EXPECT_EQ(ScriptLocationOf(0x00A4995F).area, ScriptArea::OUTSIDE);
}

TEST(ScriptLocationText, CutsToTheBufferAndTerminates)
{
    char szText[8];
    ScriptLocationText(szText, sizeof szText, 0x00A7A69F);
    EXPECT_STREQ(szText, "main.sc");
}

} // namespace
