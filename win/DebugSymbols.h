// Debug symbols where a module ships them: after the report, the section and the dump's note are on
// disk, the names and source lines of the section's code addresses (EIP, the frames, the registers)
// in modules that have a PDB beside them or at the path their debug directory names, looked up with
// the system's dbghelp.dll and appended to errordump.txt. It allocates and loads files, so it runs
// only on the dump thread, after the dump, bounded by the wait after OK and by the watchdog.
#pragma once

#include "core/Snapshot.h"

// szText is the text that errordump.txt held before the dump's note.
void AppendDebugSymbols(const CrashSnapshot& snap, const char* szText);
