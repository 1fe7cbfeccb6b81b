// The loader's module list and the executable's header, taken at crash time with checked reads: the
// modules in load order, each entry once, named by their full paths in UTF-8 (relative to the game's
// folder below it) and sorted by base; the executable's size, time stamp and file version.
#pragma once

#include <cstdint>

#include "core/Snapshot.h"

// From the process block at dwPeb; the module at dwImageBase is the game's executable.
void TakeModules(CrashSnapshot& snap, uint32_t dwPeb, uint32_t dwImageBase);

void TakeHostHeader(HostBuild& host, uint32_t dwImageBase);
