// What a value points into, the most specific place first: an entity pool's slot, a record of the
// game's thread array, the script space, a global of the game, a module's image. Portable: text
// from the snapshot.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/SectionText.h"

// The places joined by "; ", e.g. "record 2, thread 'intro'; CTheScripts::ScriptsArray+0x1C0;
// gta_sa.exe+0x68B5F0"; false, with "" in pszBuf, when the value points into none.
bool PointerPlaces(char* pszBuf, size_t nSize, const CrashSnapshot& snap, uint32_t dwValue);

// The same without the module: the places of the game's data alone (a pool's slot, a thread
// record, the script space, a global).
bool DataPlaces(char* pszBuf, size_t nSize, const CrashSnapshot& snap, uint32_t dwValue);
