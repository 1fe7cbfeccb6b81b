/*
 * Copies the hook's ring into a plain array from oldest to newest, leaving out slots never
 * written.
 */
#include "core/CommandHistory.h"

size_t HistoryOldestFirst(const CommandHistory& history, HistoryEntry* pOldest)
{
    size_t nTaken = 0;
    for (size_t i = 0; i < HISTORY_LENGTH; ++i) {
        const HistoryEntry& entry = history.aEntries[(history.dwCount + i) % HISTORY_LENGTH];
        if (entry.dwThread != 0)
            pOldest[nTaken++] = entry;
    }
    return nTaken;
}
