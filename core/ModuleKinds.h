// What a loaded module is to a player: the game itself, a plugin (a mod's code), a part of the
// system, or something else. Portable: judged from the snapshot's names and bases alone.
#pragma once

#include "core/Snapshot.h"

enum class ModuleKind : uint8_t { HOST, PLUGIN, SYSTEM, OTHER };

// The host by its base; system below the Windows folder; a plugin by the ".asi" ending or a place
// in the game folder's "scripts" or "plugins" (names below the game folder are relative to it).
ModuleKind KindOf(const ModuleEntry& module, const CrashSnapshot& snap);

// "host", "plugin", "system", "other".
const char* KindName(ModuleKind kind);

// A module that a mod brings, or at least not the game's and the system's: the kinds that the
// likely culprit is chosen from.
bool IsCandidate(ModuleKind kind);
