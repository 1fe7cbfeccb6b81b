// The running mission found in main.scm's bytes by the mission table, and the part's text. Each
// case builds its own file, block and table.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/MissionFile.h"
#include "TestSnapshots.h"

namespace {

// A file of 0x30000 bytes of a pattern, and a table of three missions at 0x10000, 0x20000 and
// 0x2F000 (the last one shorter than a block: the game copies what the file holds).
std::vector<uint8_t> File()
{
    std::vector<uint8_t> vbFile(0x30000);
    for (size_t i = 0; i < vbFile.size(); ++i)
        vbFile[i] = static_cast<uint8_t>(i * 7 + (i >> 9) + (i >> 16) * 31);   // no two missions alike
    return vbFile;
}

std::unique_ptr<ScriptSnapshot> Script(int16_t nExclusive = 0)
{
    auto pScript = std::make_unique<ScriptSnapshot>();
    pScript->bHaveMissionTable = true;
    pScript->wMissionCount = 3;
    pScript->nExclusiveMissions = nExclusive;
    pScript->anMissionTable[0] = 0x10000;
    pScript->anMissionTable[1] = 0x20000;
    pScript->anMissionTable[2] = 0x2F000;
    pScript->anMissionTable[3] = 0x00000;   // past the count: never compared
    return pScript;
}

struct FindCase {
    const char* szWhat;
    size_t      nFrom;      // where the block's bytes come from in the file
    size_t      nBlock;     // bytes of the block that could be read
    size_t      nChanged;   // a byte of the block changed, SIZE_MAX for none
    size_t      iEntry;
};

const FindCase g_findCases[] = {
    { "the second entry, a whole block", 0x20000, MISSION_BLOCK_SIZE, SIZE_MAX, 1 },
    { "the last entry, shorter than a block", 0x2F000, MISSION_BLOCK_SIZE, SIZE_MAX, 2 },
    { "one byte differs", 0x20000, MISSION_BLOCK_SIZE, 0x100, MISSION_TABLE_SIZE },
    { "the block read only in part", 0x20000, 0x1000, SIZE_MAX, MISSION_TABLE_SIZE },
    { "bytes of no entry", 0x00000, MISSION_BLOCK_SIZE, SIZE_MAX, MISSION_TABLE_SIZE },
};

TEST(FindMissionEntry, TheEntryWhoseBytesTheBlockHolds)
{
    const std::vector<uint8_t> vbFile = File();
    for (const FindCase& c : g_findCases) {
        std::vector<uint8_t> vbBlock(MISSION_BLOCK_SIZE, 0xCC);
        const size_t nCopy = std::min<size_t>(MISSION_BLOCK_SIZE, vbFile.size() - c.nFrom);
        memcpy(vbBlock.data(), vbFile.data() + c.nFrom, nCopy);
        if (c.nChanged != SIZE_MAX)
            vbBlock[c.nChanged] ^= 0xFF;
        EXPECT_EQ(FindMissionEntry(*Script(), vbFile.data(), vbFile.size(), vbBlock.data(), c.nBlock), c.iEntry) << c.szWhat;
    }
}

std::string Part(const ScriptSnapshot& script, MissionFileState state, uint32_t dwSize, uint32_t dwError, size_t iEntry)
{
    std::unique_ptr<char[]> pszBuf(new char[EXTENDED_SECTION_SIZE]);
    TextSink sink = EmptySink(pszBuf.get(), EXTENDED_SECTION_SIZE);
    ComposeMissionPlaces(sink, script, state, dwSize, dwError, iEntry);
    return pszBuf.get();
}

constexpr const char* HEADING =
    "\r\nMission in main.scm (data\\script\\main.scm of the game's folder, read once the report was saved)\r\n";

TEST(ComposeMissionPlaces, EachMissionPlaceOnceAsAFileOffset)
{
    auto pScript = Script();
    pScript->nHistory = 2;
    pScript->aHistory[0] = { 0x00A8B5F0, MISSION_BLOCK + 0x10, 0x0001, 0 };
    pScript->aHistory[1] = { 0x00A8B430, SCRIPT_SPACE + 0x10, 0x0002, 0 };   // main.scm's: not a mission place
    pScript->bHaveLastThread = true;
    pScript->lastThread.dwInstructionAddress = MISSION_BLOCK + 0x10;          // the same place: once
    pScript->lastThread.wGosubDepth = 1;
    pScript->lastThread.adwGosubReturns[0] = MISSION_BLOCK + 0x200;
    EXPECT_TRUE(HasMissionPlaces(*pScript));
    EXPECT_EQ(Part(*pScript, MissionFileState::READ, 0x30000, 0, 1),
              std::string(HEADING) +
                  "  Running:        mission 1 (entry 1 of the table's 3), from main.scm @131072; its places, as the editor's labels:\r\n"
                  "  mission+0x10 (16, jump -16)          mission 1, main.scm @131088\r\n"
                  "  mission+0x200 (512, jump -512)       mission 1, main.scm @131584\r\n");
    // With exclusive missions a mission's number n uses entry 0xFFFF - n.
    pScript->nExclusiveMissions = 1;
    EXPECT_NE(Part(*pScript, MissionFileState::READ, 0x30000, 0, 1).find("Running:        mission 65534 (entry 1"),
              std::string::npos);
}

TEST(ComposeMissionPlaces, WhyNoMissionWasFound)
{
    auto pScript = Script();
    EXPECT_FALSE(HasMissionPlaces(*pScript));
    EXPECT_EQ(Part(*pScript, MissionFileState::NOT_READ, 0, 2, MISSION_TABLE_SIZE),
              std::string(HEADING) + "  Not found:      the file could not be read (error 2): the mission's places stay as above\r\n");
    EXPECT_EQ(Part(*pScript, MissionFileState::TOO_LARGE, 20000000, 0, MISSION_TABLE_SIZE),
              std::string(HEADING) + "  Not found:      the file holds 20000000 bytes, more than the 16777216 read at most: the "
                                     "mission's places stay as above\r\n");
    EXPECT_EQ(Part(*pScript, MissionFileState::READ, 0x30000, 0, MISSION_TABLE_SIZE),
              std::string(HEADING) + "  Not found:      no entry of the mission table (3) holds the mission block's bytes in the file "
                                     "of 196608 bytes: a mission pack, or a main.scm changed since the game loaded it; the "
                                     "mission's places stay as above\r\n");
    pScript->bHaveMissionTable = false;
    EXPECT_EQ(Part(*pScript, MissionFileState::READ, 0x30000, 0, MISSION_TABLE_SIZE),
              std::string(HEADING) + "  Not found:      the mission table at 0x00A444C8 could not be read: the mission's places "
                                     "stay as above\r\n");
}

} // namespace
