// Collects the script part's snapshot at crash time: the hook's command history, then the host's
// script engine (thread names, the last command's thread, the running threads) with checked reads.
#pragma once

#include <cstdint>

#include "core/CommandHistory.h"
#include "core/ScriptSnapshot.h"

// The history oldest first and the last command's thread; a copy of the plugin's own memory, taken
// before the box so that it ends with the command that the report names.
void TakeCommandHistory(ScriptSnapshot& script, const CommandHistory& history, uint32_t dwLastThread);

// The rest, from the host's memory: call it only when the build word names the expected build, whose
// addresses these are.
void TakeScriptEngine(ScriptSnapshot& script);
