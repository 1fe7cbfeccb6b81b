// The game's globals that data addresses lie in. The expected names, starts and sizes are rows of
// host/data/host-globals.csv, written out here.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/FunctionNames.h"
#include "core/GlobalNames.h"

namespace {

// Runs FindHostGlobal over data addresses at the edges of known globals and compares name and
// offset. Where globals nest, the innermost one that holds the address must win, and an address in
// a gap must give nothing. An empty expected name stands for "not found", so the table needs no
// separate flag.
struct GlobalCase {
    const char* szWhat;
    uint32_t    dwAddress;
    const char* szName;     // "" where no global holds the address
    uint32_t    dwOffset;
};

// A global ends before start plus size: TheCamera's last byte is at offset 3447 of 3448. Where
// only one byte is known, the next address falls to an enclosing global, as 0x00A7A6A1 does to
// ScriptSpace, or to none, as after Present.
const GlobalCase g_globalCases[] = {
    { "the first row", 0x00859CF8, "CTheScripts::DbgFlag", 0 },
    { "past the first row's one byte", 0x00859CF9, "", 0 },
    { "below the first row", 0x00859CF7, "", 0 },
    { "a global's start", 0x00B7CD98, "CWorld::Players", 0 },
    { "inside a global of 3448 bytes", 0x00B6F980, "TheCamera", 0x958 },
    { "a global's last byte", 0x00B6F028 + 3447, "TheCamera", 3447 },
    { "right past a global of 4 bytes, in a gap of the table", 0x00B7CD80, "", 0 },
    { "right past a global of 800 bytes, the next one's start", 0x00B7D0B8, "CWorld::ms_aSectors", 0 },
    { "the block that lies inside the script space, at its start", 0x00A7A6A0, "CTheScripts::MissionBlock", 0 },
    { "past that block's known byte: the script space holds it", 0x00A7A6A1, "CTheScripts::ScriptSpace", 200001 },
    { "a record of the thread array", 0x00A8B5F0, "CTheScripts::ScriptsArray", 0x1C0 },
    { "the pool pointer of peds", 0x00B74490, "CPools::ms_pPedPool", 0 },
    { "an element inside an array row, named itself", 0x008A5A9C, "CStreaming::ms_DefaultCopBikeModel", 0 },
    { "the last row, of unknown size", 0x00C9C040, "Present", 0 },
    { "past the last row", 0x00C9C041, "", 0 },
    { "code", 0x00571B73, "", 0 },
    { "the top of the address space", 0xFFFFFFFF, "", 0 },
};

TEST(FindHostGlobal, TheInnermostGlobalThatHoldsTheAddress)
{
    for (const GlobalCase& c : g_globalCases) {
        char szName[FUNCTION_NAME_SIZE] = "";
        // Starts at a value no case expects, so an offset left unwritten cannot pass for the
        // common 0.
        uint32_t dwOffset = 0xFFFFFFFF;
        const bool bFound = FindHostGlobal(c.dwAddress, szName, sizeof szName, dwOffset);
        ASSERT_EQ(bFound, c.szName[0] != '\0') << c.szWhat << ": " << szName;
        if (!bFound)
            continue;
        EXPECT_STREQ(szName, c.szName) << c.szWhat;
        EXPECT_EQ(dwOffset, c.dwOffset) << c.szWhat;
    }
}

} // namespace
