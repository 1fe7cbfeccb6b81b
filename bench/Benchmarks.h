// The benchmark's modes: the cost of the hook per script command, the crash path's latency, the
// hook chained with another mod's, and the freeze watch's cost.
#pragma once

int RunHookBench(const char* szPlugin);
// szUntabled: the same plugin without the table of the game's functions.
int RunCrashBench(const char* szPlugin, const char* szUntabled);
int RunChainBench(const char* szPlugin, const char* szMod);
// A minute of the game's loop with the plugin loaded: the CPU time of its threads, the freeze watch's.
int RunFreezeBench(const char* szPlugin);
int RunCrashChild(const char* szKind, const char* szPlugin, const char* szMapping);
