// The loop of a script thread that runs commands without a wait, found in the hook's history: the
// shortest cycle of instruction addresses that the newest commands of one thread repeat. Portable.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/CommandHistory.h"

constexpr size_t MAX_LOOP_COMMANDS = HISTORY_LENGTH / 2;   // a cycle is known once seen twice

struct ScriptLoop {
    bool         bFound;       // a cycle repeats: aCommands holds one pass
    uint32_t     dwThread;     // the newest command's thread; 0 in an empty history
    size_t       nCommands;    // one pass, from the lowest instruction address on, in the order they run
    HistoryEntry aCommands[MAX_LOOP_COMMANDS];
    uint32_t     dwFirst;      // the lowest and the highest instruction address of the pass: the
    uint32_t     dwLast;       // commands seen, when no cycle repeats
};

// From the history oldest first (at most HISTORY_LENGTH entries).
ScriptLoop FindScriptLoop(const HistoryEntry* pOldest, size_t nEntries);
