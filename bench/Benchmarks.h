// The benchmark's modes: the cost of the hook per script command, the crash path's latency, the
// hook chained with another mod's, the freeze watch's cost, and the box's by its thread.
#pragma once

int RunHookBench(const char* szPlugin);
// szUntabled: the same plugin without the table of the game's functions.
int RunCrashBench(const char* szPlugin, const char* szUntabled);
int RunChainBench(const char* szPlugin, const char* szMod);
// A minute of the game's loop with the plugin loaded: the CPU time of its threads, the freeze watch's.
int RunFreezeBench(const char* szPlugin);
// The box's own cost by the thread that shows it, the game's window open.
int RunBoxBench();
int RunCrashChild(const char* szKind, const char* szPlugin, const char* szMapping);
