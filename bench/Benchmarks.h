// The benchmark's two modes: the cost of the hook per script command, and the crash path's latency.
#pragma once

int RunHookBench(const char* szPlugin);
// szUntabled: the same plugin without the table of the game's functions.
int RunCrashBench(const char* szPlugin, const char* szUntabled);
int RunCrashChild(const char* szKind, const char* szPlugin, const char* szMapping);
