// Collects the snapshot of the extended section at crash time: every read of process memory is
// checked first, nothing comes from the heap, and each part has a bound.
#pragma once

#include <windows.h>

#include "core/Snapshot.h"

// The words of the executable that tell the game's builds apart, each read checked.
BuildWords ReadBuildWords();

// The time of the crash and the process's uptime; cheap, and safe before the box is shown.
void TakeCrashTime(CrashSnapshot& snap);

// Everything else of the snapshot but the detail, after TakeRegisters, for the faulting thread's
// information block at dwThreadBlock; watch is what the plugin did at the script-command site, which is read again.
void TakeCrashSnapshot(CrashSnapshot& snap, const SiteWatch& watch, uint32_t dwThreadBlock);
