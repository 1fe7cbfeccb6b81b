// The running mission in main.scm: after the report, the section and the dump's note are on disk,
// data\script\main.scm of the game's folder is read once, whole, into memory taken for it, and
// each mission place of the section is appended to errordump.txt as a file offset. It allocates and
// reads a file, so it runs only on the dump thread after the dump, beside the debug symbols.
#pragma once

#include "core/Snapshot.h"

// szText is the text that errordump.txt held before the dump's note.
void AppendMissionPlaces(const CrashSnapshot& snap, const char* szText);
