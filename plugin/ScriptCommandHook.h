// The hook that the patched script-command site calls, and the record of the last command and the
// ring of the last commands that it keeps.
#pragma once

#include "core/CommandHistory.h"
#include "host/HostContract.h"

extern "C" {

// What the script engine did last; written only by ScriptCommandHook, read by the crash filter.
extern LastCommandRecord g_lastCommand;
// The last HISTORY_LENGTH commands; written only by ScriptCommandHook, read by the crash filter.
extern CommandHistory g_commandHistory;

// The other module's code that the chained entries go on to; set before the site is aimed at them.
extern uint32_t g_dwChainTarget;

// Entered only from the patched host bytes, never called from C++: see their definition.
void ScriptCommandHook();
void ScriptCommandChain();
void ScriptCommandChainEax();

}
