// The minidump "errordump.dmp" beside errordump.txt, by its full path (in the current folder of the
// crash when no errordump.txt could be written), written by the platform's dump writer.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/DumpType.h"

// Writes the dump of the process for the exception of thread dwThreadId: its threads with their
// stacks, its modules, and as much more as the writer accepts (core/DumpType.h), with szText, the
// whole text of errordump.txt, as its comment stream, so that the dump alone holds the report and
// the section.
// Returns the outcome, for the note in errordump.txt. dbghelp.dll is loaded from the system folder
// only now; without it, or when the dump cannot be written, no file is left, and a dump of an
// earlier crash is removed either way.
DumpOutcome WriteMinidump(EXCEPTION_POINTERS* pExceptionInfo, DWORD dwThreadId, const char* szText);

// Mends the dump just written to hFile, open for reading and writing: drops the ranges of its
// memory list that overlap an earlier one, copies the stacks that the writer was told to leave out
// to the end of the file, and when the writer left out the memory information list, makes the
// plugin's own list that list by changing its directory entry, and sets bMemoryInfoAdded. Sets
// outcome.dwStreamsMissing to the streams that outcome.dwType asks for and the file lacks.
void CompleteStreams(HANDLE hFile, DumpOutcome& outcome);

// True when hFile holds a dump whose directory, streams, memory ranges and stacks all lie inside it:
// its size, in dwFileBytes, reaches dwNeededBytes, the end of the furthest of them. A file of no
// byte, or too short for its header, is never whole.
bool DumpIsWhole(HANDLE hFile, uint32_t& dwFileBytes, uint32_t& dwNeededBytes);

// Removes the dump while it is still being written: the file goes when its writer's handle closes,
// at the latest when the process ends.
void DiscardMinidump();

// dbghelp.dll from the system folder, never one of the game's folder; nullptr without it.
HMODULE LoadSystemDbghelp();
