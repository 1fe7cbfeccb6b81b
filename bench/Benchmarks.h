// The benchmark's two modes: the cost of the hook per script command, and the crash path's latency.
#pragma once

int RunHookBench(const char* szPlugin);
int RunCrashBench(const char* szPlugin);
int RunCrashChild(const char* szKind, const char* szPlugin, const char* szMapping);
