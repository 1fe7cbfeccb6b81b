// The kind of a thread from its record, the record's place and the streamed-scripts table, and the
// record's place in the thread array, at and around the array's bounds and its records' starts.
#include <gtest/gtest.h>

#include "core/ThreadKind.h"

namespace {

// The thread array: 96 records of 0xE0 bytes from 0x00A8B430 to 0x00A90830 (excluded); the mission
// block at 0x00A7A6A0; written out here, not taken from the contract.
constexpr uint32_t RECORD_2 = 0x00A8B5F0;
// An address far above the array's end at 0x00A90830, for the rows whose record lies in no slot of
// the array.
constexpr uint32_t OUTSIDE = 0x02140000;

// One call of ThreadKindOf and its outcome. The record's address and its contents are separate
// inputs, so a row can pair any place with any flags and start.
struct KindCase {
    const char* szWhat;
    uint32_t dwRecord;
    uint32_t dwBase;
    uint8_t bMission;
    uint8_t bExternal;
    ThreadKind kind;
    // The matching entry's index for STREAMED; STREAMED_SCRIPT_COUNT, which is no entry, for every
    // other kind.
    size_t nStreamed;
};

// The table has the streamed script 'gang' at 0x06300000 in entry 3.
const KindCase g_kinds[] = {
    { "main.scm: start 0 in the array", RECORD_2, 0, 0, 0, ThreadKind::MAIN_SCRIPT, STREAMED_SCRIPT_COUNT },
    { "the array's first record", 0x00A8B430, 0, 0, 0, ThreadKind::MAIN_SCRIPT, STREAMED_SCRIPT_COUNT },
    { "the array's last record", 0x00A90750, 0, 0, 0, ThreadKind::MAIN_SCRIPT, STREAMED_SCRIPT_COUNT },
    { "just below the array", 0x00A8B42F, 0, 0, 0, ThreadKind::EXTENDER, STREAMED_SCRIPT_COUNT },
    { "at the array's end", 0x00A90830, 0, 0, 0, ThreadKind::EXTENDER, STREAMED_SCRIPT_COUNT },
    { "one byte into a record", RECORD_2 + 1, 0, 0, 0, ThreadKind::OFF_BOUNDARY, STREAMED_SCRIPT_COUNT },
    { "the last byte of the array", 0x00A9082F, 0, 1, 0, ThreadKind::OFF_BOUNDARY, STREAMED_SCRIPT_COUNT },
    { "the mission flag", RECORD_2, 0x00A7A6A0, 1, 0, ThreadKind::MISSION, STREAMED_SCRIPT_COUNT },
    { "the mission flag outside the array", OUTSIDE, 0x00A7A6A0, 1, 0, ThreadKind::MISSION, STREAMED_SCRIPT_COUNT },
    { "the mission block's start without the flag", RECORD_2, 0x00A7A6A0, 0, 0, ThreadKind::MISSION, STREAMED_SCRIPT_COUNT },
    { "a streamed script", RECORD_2, 0x06300000, 0, 1, ThreadKind::STREAMED, 3 },
    { "a streamed script's start without the external flag", RECORD_2, 0x06300000, 0, 0, ThreadKind::BAD_START,
      STREAMED_SCRIPT_COUNT },
    { "the external flag inside a streamed script", RECORD_2, 0x06300004, 0, 1, ThreadKind::BAD_START, STREAMED_SCRIPT_COUNT },
    { "the external flag with start 0", RECORD_2, 0, 0, 1, ThreadKind::BAD_START, STREAMED_SCRIPT_COUNT },
    { "a streamed script outside the array", OUTSIDE, 0x06300000, 0, 1, ThreadKind::STREAMED, 3 },
    { "the external flag outside the array, at no streamed script", OUTSIDE, 0x06100400, 0, 1, ThreadKind::EXTENDER,
      STREAMED_SCRIPT_COUNT },
    { "another start in the array", RECORD_2, 0x00A4A000, 0, 0, ThreadKind::BAD_START, STREAMED_SCRIPT_COUNT },
    { "another start outside the array", OUTSIDE, 0x06100400, 0, 0, ThreadKind::EXTENDER, STREAMED_SCRIPT_COUNT },
};

// The rows also fix which rule wins. An address inside the array but off a record's start is
// OFF_BOUNDARY even with the mission flag set, as at 0x00A9082F. The mission flag or the mission
// block's start gives MISSION, in the array or out of it. STREAMED needs both the external flag
// and an entry's exact start: 0x06300004, four bytes into 'gang', does not match. What is left
// outside the array is EXTENDER; inside it, start 0 without the external flag is MAIN_SCRIPT and
// the rest BAD_START.
TEST(ThreadKindOf, FromTheRecordItsPlaceAndTheStreamedScripts)
{
    // All other entries stay zero, so the row with the external flag and start 0 also shows that
    // an empty entry does not count as a match.
    ScriptMemory memory = {};
    memory.bHaveStreamed = true;
    memory.aStreamed[3] = { 0x06300000, 1, 0, 7, "gang", 0x400 };
    for (const KindCase& c : g_kinds) {
        ScriptThread record = {};
        record.dwBaseInstructionAddress = c.dwBase;
        record.bMission = c.bMission;
        record.bExternal = c.bExternal;
        // No row expects 0, so a call that left the index unwritten would fail here.
        size_t nStreamed = 0;
        EXPECT_EQ(ThreadKindOf(c.dwRecord, record, memory, nStreamed), c.kind) << c.szWhat;
        EXPECT_EQ(nStreamed, c.nStreamed) << c.szWhat;
    }
}

// The expected values follow from the distance to 0x00A8B430 divided by 0xE0: for 0x00A8B620 it is
// 0x1F0, or 496 = 2 * 224 + 48, hence index 2 and 0x30 bytes into the record.
TEST(RecordPlaceOf, TheIndexAndTheBytesIntoTheRecord)
{
    struct PlaceCase {
        uint32_t dwRecord;
        bool bInArray;
        // Outside the array this is 0, the same as for the first record, so only bInArray tells
        // the two apart.
        uint32_t dwIndex;
        uint32_t dwInto;
    };
    const PlaceCase cases[] = {
        { 0x00A8B42F, false, 0, 0 }, { 0x00A8B430, true, 0, 0 },    { 0x00A8B50F, true, 0, 0xDF },
        { 0x00A8B510, true, 1, 0 },  { 0x00A8B620, true, 2, 0x30 }, { 0x00A90750, true, 95, 0 },
        { 0x00A9082F, true, 95, 0xDF }, { 0x00A90830, false, 0, 0 }, { 0, false, 0, 0 },
    };
    for (const PlaceCase& c : cases) {
        const RecordPlace place = RecordPlaceOf(c.dwRecord);
        EXPECT_EQ(place.bInArray, c.bInArray) << std::hex << c.dwRecord;
        EXPECT_EQ(place.dwIndex, c.dwIndex) << std::hex << c.dwRecord;
        EXPECT_EQ(place.dwIntoRecord, c.dwInto) << std::hex << c.dwRecord;
    }
}

TEST(ThreadKindWord, OneWordOrTwoForTheColumn)
{
    EXPECT_STREQ(ThreadKindWord(ThreadKind::MAIN_SCRIPT), "main.scm");
    EXPECT_STREQ(ThreadKindWord(ThreadKind::MISSION), "mission");
    EXPECT_STREQ(ThreadKindWord(ThreadKind::STREAMED), "script.img");
    EXPECT_STREQ(ThreadKindWord(ThreadKind::EXTENDER), "script extender");
    // Both kinds of damage share one word: the column does not tell a misplaced record from a bad
    // start.
    EXPECT_STREQ(ThreadKindWord(ThreadKind::OFF_BOUNDARY), "corrupt");
    EXPECT_STREQ(ThreadKindWord(ThreadKind::BAD_START), "corrupt");
}

} // namespace
