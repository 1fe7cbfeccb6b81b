// The hook that the patched script-command site calls, and the record of the last command it keeps.
#pragma once

#include "host/HostContract.h"

extern "C" {

// What the script engine did last; written only by ScriptCommandHook, read by the crash filter.
extern LastCommandRecord g_lastCommand;

// Entered only from the patched host bytes, never called from C++: see its definition.
void ScriptCommandHook();

}
