/*
 * Fills the script snapshot in two steps: the hook's history first, then what the host's memory
 * holds. The second step follows the thread and instruction addresses that the first one stored,
 * so the order matters. A part that cannot be read is marked by its flag, count or end state, and
 * the parts after it are still taken.
 */
#include "win/TakeScriptSnapshot.h"

#include <cstddef>

#include "win/CheckedRead.h"

namespace {

// Gives WalkActiveList its way to read a record, so the walk itself touches no host memory.
bool ReadThread(uint32_t dwAddress, ScriptThread& record)
{
    return ReadStruct(dwAddress, record);
}

void TakeName(uint32_t dwThread, ThreadName& name)
{
    const uint32_t dwName = dwThread + offsetof(ScriptThread, szName);
    name.bRead = CopyReadable(dwName, name.szName, THREAD_NAME_LENGTH) == THREAD_NAME_LENGTH;
    // Set even after a failed or partial read, so the text always ends within its buffer.
    name.szName[THREAD_NAME_LENGTH] = '\0';
}

// A pool's header through its global, then its state bytes from slot 0 on, as many as can be kept.
void TakePool(EntityPool& pool, PoolKind kind)
{
    PoolHeader header;
    pool.bGlobalRead = ReadStruct(PoolAddress(kind), pool.dwPool);
    // The order matters: the header is read only through a nonzero pointer, and its fields are
    // used only once this holds.
    pool.bHave = pool.bGlobalRead && pool.dwPool != 0 && ReadStruct(pool.dwPool, header);
    if (!pool.bHave)
        return;
    pool.dwObjects = header.pObjects;
    pool.dwStates = header.pStates;
    // A negative slot count becomes 0; as unsigned, -1 would ask for MAX_POOL_STATES bytes.
    pool.dwSlots = header.nSlots > 0 ? static_cast<uint32_t>(header.nSlots) : 0;
    const size_t nWanted = pool.dwSlots < MAX_POOL_STATES ? pool.dwSlots : MAX_POOL_STATES;
    pool.nStates = CopyReadable(pool.dwStates, pool.abStates, nWanted);
}

} // namespace

void TakeCommandHistory(ScriptSnapshot& script, const CommandHistory& history, uint32_t dwLastThread)
{
    script.nHistory = HistoryOldestFirst(history, script.aHistory);
    script.dwLastThread = dwLastThread;
}

void TakeScriptEngine(ScriptSnapshot& script)
{
    for (size_t i = 0; i < script.nHistory; ++i)
        TakeName(script.aHistory[i].dwThread, script.aHistoryNames[i]);
    script.bHaveLastThread = script.dwLastThread != 0 && ReadThread(script.dwLastThread, script.lastThread);
    // The history runs oldest first, so its last entry is the newest command; with no history the
    // count keeps its earlier value.
    if (script.nHistory > 0)
        script.nCommandBytes = CopyReadable(script.aHistory[script.nHistory - 1].dwInstruction, script.abCommand, COMMAND_BYTES);

    script.memory.bHaveMainSize = ReadStruct(MAIN_SCRIPT_LOADED, script.memory.dwMainSize);
    script.memory.bHaveStreamed = ReadStruct(STREAMED_SCRIPTS, script.memory.aStreamed);
    script.bHaveMissionLocals = ReadStruct(MISSION_LOCALS, script.adwMissionLocals);
    script.bHaveMissionRunning = ReadStruct(MISSION_RUNNING, script.bMissionRunning);
    script.bHaveMissionTable = ReadStruct(MISSION_TABLE, script.anMissionTable) &&
                               ReadStruct(MISSION_COUNT, script.wMissionCount) &&
                               ReadStruct(EXCLUSIVE_MISSIONS, script.nExclusiveMissions);

    for (size_t i = 0; i < ENTITY_POOLS; ++i)
        TakePool(script.pools.aPools[i], static_cast<PoolKind>(i));

    uint32_t dwFirst;
    if (ReadStruct(ACTIVE_SCRIPTS, dwFirst))
        WalkActiveList(script.active, dwFirst, ReadThread);
    else
        script.active.end = ActiveListEnd::NOT_READ;
}
