// The minidump "errordump.dmp" beside errordump.txt, written by the platform's dump writer.
#pragma once

#include <windows.h>

// Writes the dump of the process for the exception of thread dwThreadId: its threads with their
// stacks, and its modules. dbghelp.dll is loaded from the system folder only now; without it, or when
// the dump cannot be written, no file is left, and a dump of an earlier crash is removed either way.
void WriteMinidump(EXCEPTION_POINTERS* pExceptionInfo, DWORD dwThreadId);

// Removes the dump while it is still being written: the file goes when its writer's handle closes,
// at the latest when the process ends.
void DiscardMinidump();
