// What the script part of the extended section is made from: plain data that the crash-time code
// fills with checked reads of the host's script engine. Portable: no pointer into the process.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/ActiveList.h"
#include "core/CommandHistory.h"
#include "core/CommandOperands.h"
#include "core/EntityPools.h"
#include "core/ScriptLocation.h"
#include "host/HostContract.h"

// A thread's name as read at the crash: the 8 bytes of its record, terminated.
struct ThreadName {
    bool bRead;                              // the record's name field could be read
    char szName[THREAD_NAME_LENGTH + 1];
};

struct ScriptSnapshot {
    size_t       nHistory;              // entries of aHistory, oldest first; the newest is the last command
    HistoryEntry aHistory[HISTORY_LENGTH];
    ThreadName   aHistoryNames[HISTORY_LENGTH];   // the name of each entry's thread

    uint32_t     dwLastThread;          // the last command's thread, as the hook recorded it; 0 for none
    bool         bHaveLastThread;       // its record could be read at the crash
    ScriptThread lastThread;

    size_t       nCommandBytes;         // of abCommand, read from the last command's instruction on
    uint8_t      abCommand[COMMAND_BYTES];

    bool         bHaveParamSlots;       // SCRIPT_PARAMS could be read, for the report's parameter dump
    uint32_t     adwParamSlots[SCRIPT_PARAM_SLOTS];

    ActiveList   active;

    ScriptMemory memory;                // where main.scm's main part ends, and the streamed scripts
    bool         bHaveMissionLocals;    // MISSION_LOCALS could be read
    uint32_t     adwMissionLocals[LOCAL_VARIABLES + SCRIPT_TIMERS];   // 0@..31@, TIMERA, TIMERB
    bool         bHaveMissionRunning;   // MISSION_RUNNING could be read
    uint8_t      bMissionRunning;

    bool         bHaveMissionTable;     // MISSION_TABLE, MISSION_COUNT and EXCLUSIVE_MISSIONS could be read
    uint16_t     wMissionCount;
    int16_t      nExclusiveMissions;
    int32_t      anMissionTable[MISSION_TABLE_SIZE];

    EntityPools  pools;                 // the ped, vehicle and object pools, for handles and pointers
};
