// The benchmark's modes: the cost of the hook per script command, the crash path's latency, and the
// hook chained with another mod's.
#pragma once

int RunHookBench(const char* szPlugin);
// szUntabled: the same plugin without the table of the game's functions.
int RunCrashBench(const char* szPlugin, const char* szUntabled);
int RunChainBench(const char* szPlugin, const char* szMod);
int RunCrashChild(const char* szKind, const char* szPlugin, const char* szMapping);
