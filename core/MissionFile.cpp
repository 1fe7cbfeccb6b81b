/*
 * Identifies the running mission by comparing the mission block with main.scm at the offsets of
 * the mission table, then prints the block's places as file offsets. HasMissionPlaces tells
 * whether there is anything to print, FindMissionEntry yields the entry, and ComposeMissionPlaces
 * takes that entry and writes the result or the reason for having none. The first and last share
 * CollectPlaces, so the decision to read the file and the printed list rest on the same places.
 */
#include "core/MissionFile.h"

#include <cstring>

#include "core/ScriptLocation.h"
#include "core/TextFormat.h"

namespace {

// One slot for each history entry, each gosub return of the last thread, its current instruction
// and each running thread, so the array has room even when no two places coincide.
constexpr size_t MAX_PLACES = HISTORY_LENGTH + GOSUB_SLOTS + 1 + MAX_ACTIVE_LINKS;
constexpr size_t PLACE_SIZE = 80;

struct MissionPlaces {
    size_t   nPlaces;
    uint32_t adwOffsets[MAX_PLACES];   // from the mission block's start, each once, in the section's order
};

void AddPlace(MissionPlaces& places, uint32_t dwAddress, const ScriptMemory& memory)
{
    const ScriptLocation location = ScriptLocationOf(dwAddress, memory);
    // Places outside the mission block have no offset in this mission and are dropped, as are
    // those beyond the array's capacity.
    if (location.area != ScriptArea::MISSION || places.nPlaces == MAX_PLACES)
        return;
    // One instruction can turn up in the history and in a thread record; the first occurrence
    // decides its position in the list.
    for (size_t i = 0; i < places.nPlaces; ++i)
        if (places.adwOffsets[i] == location.dwOffset)
            return;
    places.adwOffsets[places.nPlaces++] = location.dwOffset;
}

// The places of the section's script part: the history, the last command's thread and the running threads.
void CollectPlaces(const ScriptSnapshot& script, MissionPlaces& places)
{
    places.nPlaces = 0;
    for (size_t i = 0; i < script.nHistory; ++i)
        AddPlace(places, script.aHistory[i].dwInstruction, script.memory);
    if (script.bHaveLastThread) {
        AddPlace(places, script.lastThread.dwInstructionAddress, script.memory);
        // The depth comes from the game's memory and may be damaged, so it is cut to the slots
        // that exist before it bounds the loop.
        const size_t nDepth = script.lastThread.wGosubDepth < GOSUB_SLOTS ? script.lastThread.wGosubDepth : GOSUB_SLOTS;
        for (size_t i = 0; i < nDepth; ++i)
            AddPlace(places, script.lastThread.adwGosubReturns[i], script.memory);
    }
    for (size_t i = 0; i < script.active.nThreads; ++i)
        AddPlace(places, script.active.aThreads[i].record.dwInstructionAddress, script.memory);
}

unsigned MissionNumber(const ScriptSnapshot& script, size_t iEntry)
{
    // With exclusive missions the number runs against the entry: entry 0 is MISSION_NUMBER_FLIP
    // itself, entry 3 is MISSION_NUMBER_FLIP - 3.
    return script.nExclusiveMissions > 0 ? MISSION_NUMBER_FLIP - static_cast<unsigned>(iEntry)
                                          : static_cast<unsigned>(iEntry);
}

size_t EntriesInUse(const ScriptSnapshot& script)
{
    // The count is the game's own figure; capping it keeps loops over the table within its bounds.
    return script.wMissionCount < MISSION_TABLE_SIZE ? script.wMissionCount : MISSION_TABLE_SIZE;
}

} // namespace

size_t FindMissionEntry(const ScriptSnapshot& script, const uint8_t* pbFile, size_t nFile, const uint8_t* pbBlock,
                        size_t nBlock)
{
    if (!script.bHaveMissionTable)
        return MISSION_TABLE_SIZE;
    for (size_t i = 0; i < EntriesInUse(script); ++i) {
        const int32_t nOffset = script.anMissionTable[i];
        // An offset that is negative or at the file's end or beyond cannot be compared. Passing
        // this test also means that at least one byte is left, so an empty comparison cannot
        // match.
        if (nOffset < 0 || static_cast<size_t>(nOffset) >= nFile)
            continue;
        const size_t nLeft = nFile - static_cast<size_t>(nOffset);
        // Near the end of the file fewer bytes are compared: in a file of 1000 bytes, an entry at
        // 900 has at most 100.
        const size_t nCopied = nLeft < MISSION_BLOCK_SIZE ? nLeft : MISSION_BLOCK_SIZE;
        // The size test comes first so that memcmp does not read past the block. Where several
        // entries match, the lowest one wins.
        if (nCopied <= nBlock && memcmp(pbFile + nOffset, pbBlock, nCopied) == 0)
            return i;
    }
    return MISSION_TABLE_SIZE;
}

bool HasMissionPlaces(const ScriptSnapshot& script)
{
    MissionPlaces places;
    CollectPlaces(script, places);
    return places.nPlaces > 0;
}

void ComposeMissionPlaces(TextSink& sink, const ScriptSnapshot& script, MissionFileState state, uint32_t dwFileSize,
                          uint32_t dwError, size_t iEntry)
{
    EmptyLine(sink);
    Line(sink, "Mission in main.scm (data\\script\\main.scm of the game's folder, read once the report was saved)");
    switch (state) {
    case MissionFileState::NOT_READ:
        Line(sink, "  Not found:      the file could not be read (error %u): the mission's places stay as above", dwError);
        return;
    case MissionFileState::TOO_LARGE:
        Line(sink, "  Not found:      the file holds %u bytes, more than the %u read at most: the mission's places stay as above",
             dwFileSize, MAX_MAIN_SCM_BYTES);
        return;
    case MissionFileState::READ:
        break;
    }
    if (!script.bHaveMissionTable) {
        Line(sink, "  Not found:      the mission table at 0x%08X could not be read: the mission's places stay as above",
             MISSION_TABLE);
        return;
    }
    // MISSION_TABLE_SIZE is FindMissionEntry's "none"; returning here keeps it from being used as
    // an index below.
    if (iEntry >= MISSION_TABLE_SIZE) {
        Line(sink, "  Not found:      no entry of the mission table (%u) holds the mission block's bytes in the file of %u bytes: "
                   "a mission pack, or a main.scm changed since the game loaded it; the mission's places stay as above",
             static_cast<unsigned>(EntriesInUse(script)), dwFileSize);
        return;
    }
    // The cast keeps the value because FindMissionEntry skips negative offsets.
    const uint32_t dwStart = static_cast<uint32_t>(script.anMissionTable[iEntry]);
    const unsigned nNumber = MissionNumber(script, iEntry);
    Line(sink, "  Running:        mission %u (entry %u of the table's %u), from main.scm @%u; its places, as the editor's labels:",
         nNumber, static_cast<unsigned>(iEntry), static_cast<unsigned>(EntriesInUse(script)), dwStart);
    MissionPlaces places;
    CollectPlaces(script, places);
    for (size_t i = 0; i < places.nPlaces; ++i) {
        char szWhere[PLACE_SIZE];
        // The stored offsets are relative to the block, so its address is added back for the
        // location text, and the mission's start in the file for the main.scm offset.
        ScriptLocationText(szWhere, sizeof szWhere, MISSION_BLOCK + places.adwOffsets[i], script.memory);
        Line(sink, "  %-36s mission %u, main.scm @%u", szWhere, nNumber, dwStart + places.adwOffsets[i]);
    }
}
