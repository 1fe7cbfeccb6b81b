#include "core/ScriptLoop.h"

namespace {

// The newest commands repeat with period nPeriod: over three passes where the tail holds them,
// else over the two that make a cycle known.
bool RepeatsWithPeriod(const HistoryEntry* pTail, size_t nTail, size_t nPeriod)
{
    size_t nCompared = nTail < 3 * nPeriod ? nTail : 3 * nPeriod;
    if (nCompared < 2 * nPeriod)
        return false;
    for (size_t i = nTail - nCompared + nPeriod; i < nTail; ++i)
        if (pTail[i].dwInstruction != pTail[i - nPeriod].dwInstruction)
            return false;
    return true;
}

void SpanOf(ScriptLoop& loop, const HistoryEntry* pEntries, size_t nEntries)
{
    loop.dwFirst = pEntries[0].dwInstruction;
    loop.dwLast = pEntries[0].dwInstruction;
    for (size_t i = 1; i < nEntries; ++i) {
        if (pEntries[i].dwInstruction < loop.dwFirst)
            loop.dwFirst = pEntries[i].dwInstruction;
        if (pEntries[i].dwInstruction > loop.dwLast)
            loop.dwLast = pEntries[i].dwInstruction;
    }
}

} // namespace

ScriptLoop FindScriptLoop(const HistoryEntry* pOldest, size_t nEntries)
{
    ScriptLoop loop = {};
    if (nEntries == 0)
        return loop;
    if (nEntries > HISTORY_LENGTH)
        nEntries = HISTORY_LENGTH;
    loop.dwThread = pOldest[nEntries - 1].dwThread;
    // A thread without a wait runs alone: its commands are the newest, in one run.
    size_t nTail = 1;
    while (nTail < nEntries && pOldest[nEntries - 1 - nTail].dwThread == loop.dwThread)
        ++nTail;
    const HistoryEntry* pTail = pOldest + (nEntries - nTail);
    SpanOf(loop, pTail, nTail);

    for (size_t nPeriod = 1; nPeriod <= MAX_LOOP_COMMANDS && !loop.bFound; ++nPeriod) {
        loop.bFound = RepeatsWithPeriod(pTail, nTail, nPeriod);
        loop.nCommands = loop.bFound ? nPeriod : 0;
    }
    if (!loop.bFound)
        return loop;

    const HistoryEntry* pPass = pTail + (nTail - loop.nCommands);
    SpanOf(loop, pPass, loop.nCommands);
    size_t nStart = 0;
    while (pPass[nStart].dwInstruction != loop.dwFirst)
        ++nStart;
    for (size_t i = 0; i < loop.nCommands; ++i)
        loop.aCommands[i] = pPass[(nStart + i) % loop.nCommands];
    return loop;
}
