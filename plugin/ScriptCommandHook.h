// The hook that the patched script-command site calls, and the record where it keeps the last
// command and the ring of the last commands.
#pragma once

#include "core/WatchRecord.h"

extern "C" {

// The record the hook writes: the one shared with the watcher once start-up has made it, else the
// plugin's own. Set before the site is aimed at the hook, never changed after.
extern WatchRecord* g_pWatchRecord;
extern WatchRecord g_ownRecord;

// The other module's code that the chained entries go on to; set before the site is aimed at them.
extern uint32_t g_dwChainTarget;

// Entered only from the patched host bytes, never called from C++: see their definition.
void ScriptCommandHook();
void ScriptCommandChain();
void ScriptCommandChainEax();
// Not code: the end of the three entries above, which lie from ScriptCommandChainEax up to here. A
// thread stopped inside them may have written a slot of the ring only in part.
void ScriptCommandHookEnd();

}
