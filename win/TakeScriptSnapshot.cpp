#include "win/TakeScriptSnapshot.h"

#include <cstddef>

#include "win/CheckedRead.h"

namespace {

bool ReadThread(uint32_t dwAddress, ScriptThread& record)
{
    return ReadStruct(dwAddress, record);
}

void TakeName(uint32_t dwThread, ThreadName& name)
{
    const uint32_t dwName = dwThread + offsetof(ScriptThread, szName);
    name.bRead = CopyReadable(dwName, name.szName, THREAD_NAME_LENGTH) == THREAD_NAME_LENGTH;
    name.szName[THREAD_NAME_LENGTH] = '\0';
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

    script.memory.bHaveMainSize = ReadStruct(MAIN_SCRIPT_LOADED, script.memory.dwMainSize);
    script.memory.bHaveStreamed = ReadStruct(STREAMED_SCRIPTS, script.memory.aStreamed);
    script.bHaveMissionLocals = ReadStruct(MISSION_LOCALS, script.adwMissionLocals);
    script.bHaveMissionRunning = ReadStruct(MISSION_RUNNING, script.bMissionRunning);

    uint32_t dwFirst;
    if (ReadStruct(ACTIVE_SCRIPTS, dwFirst))
        WalkActiveList(script.active, dwFirst, ReadThread);
    else
        script.active.end = ActiveListEnd::NOT_READ;
}
