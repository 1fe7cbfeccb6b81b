// What kind of script a thread runs, told from its record, where the record lies and the game's
// table of streamed scripts: main.scm, the mission, a streamed script of script.img, a script
// extender's, or a record that cannot be sound.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/ScriptLocation.h"
#include "host/HostContract.h"

enum class ThreadKind : uint8_t {
    MAIN_SCRIPT,    // a record of the thread array with script start 0
    MISSION,        // the mission flag, or a script start at the mission block
    STREAMED,       // the external flag, and a script start at a loaded streamed script
    EXTENDER,       // a record outside the thread array: a script extender's
    OFF_BOUNDARY,   // inside the thread array but not at a record's start: corrupt
    BAD_START,      // a record of the thread array whose start is none of the above: corrupt
};

// Where a record lies: in the game's thread array, with its index there, or elsewhere.
struct RecordPlace {
    bool     bInArray;     // the record's start lies in the array
    uint32_t dwIndex;      // the record it starts in
    uint32_t dwIntoRecord; // bytes past that record's start; 0 for a sound record
};

RecordPlace RecordPlaceOf(uint32_t dwRecord);

// For STREAMED, nStreamed is the table's entry; STREAMED_SCRIPT_COUNT otherwise.
ThreadKind ThreadKindOf(uint32_t dwRecord, const ScriptThread& record, const ScriptMemory& memory, size_t& nStreamed);

// The kind in a word or two, for a column: "main.scm", "mission", "script.img", "script extender", "corrupt".
const char* ThreadKindWord(ThreadKind kind);
