// Collects the snapshot of the extended section at crash time: every read of process memory is
// checked first, nothing comes from the heap, and each part has a bound.
#pragma once

#include <windows.h>

#include "core/Snapshot.h"

// The time of the crash and the process's uptime; cheap, and safe before the box is shown.
void TakeCrashTime(CrashSnapshot& snap);

// Everything else of the snapshot, for the faulting thread's context and its information block at
// dwThreadBlock; site is what start-up found at the script-command site.
void TakeCrashSnapshot(CrashSnapshot& snap, const CONTEXT& context, const SiteRecord& site, uint32_t dwThreadBlock);
