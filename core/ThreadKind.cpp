/*
 * Sorts a script thread's record by tests in a fixed order, where the first match wins: its place,
 * the mission flag, the streamed scripts, then the script start. ThreadKindWord merges both
 * corrupt kinds into one word.
 */
#include "core/ThreadKind.h"

RecordPlace RecordPlaceOf(uint32_t dwRecord)
{
    // An address below the array wraps to a huge offset, so one comparison rejects both sides.
    const uint32_t dwOffset = dwRecord - SCRIPT_THREADS_BEGIN;
    if (dwOffset >= SCRIPT_THREADS_END - SCRIPT_THREADS_BEGIN)
        return { false, 0, 0 };
    return { true, static_cast<uint32_t>(dwOffset / sizeof(ScriptThread)), static_cast<uint32_t>(dwOffset % sizeof(ScriptThread)) };
}

ThreadKind ThreadKindOf(uint32_t dwRecord, const ScriptThread& record, const ScriptMemory& memory, size_t& nStreamed)
{
    nStreamed = STREAMED_SCRIPT_COUNT;
    const RecordPlace place = RecordPlaceOf(dwRecord);
    // Comes before the flags, since a shifted record's fields are read from the wrong bytes.
    if (place.bInArray && place.dwIntoRecord != 0)
        return ThreadKind::OFF_BOUNDARY;
    if (record.bMission != 0)
        return ThreadKind::MISSION;
    if (record.bExternal != 0)
        nStreamed = StreamedScriptAt(record.dwBaseInstructionAddress, memory);
    if (nStreamed != STREAMED_SCRIPT_COUNT)
        return ThreadKind::STREAMED;
    // Outside the array the script start is not judged, so such a record is never BAD_START.
    if (!place.bInArray)
        return ThreadKind::EXTENDER;
    if (record.bExternal == 0 && record.dwBaseInstructionAddress == 0)
        return ThreadKind::MAIN_SCRIPT;
    if (record.bExternal == 0 && record.dwBaseInstructionAddress == MISSION_BLOCK)
        return ThreadKind::MISSION;
    return ThreadKind::BAD_START;
}

const char* ThreadKindWord(ThreadKind kind)
{
    switch (kind) {
    case ThreadKind::MAIN_SCRIPT: return "main.scm";
    case ThreadKind::MISSION:     return "mission";
    case ThreadKind::STREAMED:    return "script.img";
    case ThreadKind::EXTENDER:    return "script extender";
    case ThreadKind::OFF_BOUNDARY:
    case ThreadKind::BAD_START:   return "corrupt";
    }
    return "corrupt";
}
