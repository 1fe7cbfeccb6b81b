// The dump off the report's critical path: a thread started at load writes errordump.dmp while the
// box is up, so that the box never waits for it, and the process waits for it after OK only so long.
#pragma once

#include <windows.h>

#include "core/Snapshot.h"

bool StartDumpThread();

// The crash to dump and the text of errordump.txt for the dump's comment, handed over before the
// box; the thread begins once the box is up.
void SetCrashToDump(EXCEPTION_POINTERS* pExceptionInfo, DWORD dwThreadId, const char* szText, const CrashSnapshot& snap);

// After OK: waits at most dwMs for the dump and returns whether it is done (written, or given up
// by the dump writer). Where the dump thread never ran, the dump is written here and now.
bool FinishDump(DWORD dwMs);

// After the dump: waits at most dwMs for the debug symbols that the dump thread appends to
// errordump.txt (win/DebugSymbols.h); true at once where the dump thread never ran, which looks up
// none.
bool FinishDebugSymbols(DWORD dwMs);
