// Collects the snapshot of the extended section at crash time, on the faulting thread: every read
// of process memory is checked first, nothing comes from the heap, and each part has a bound.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "report/ExtendedReport.h"

// What the script-command site held before the patch: set once by start-up, read by the filter.
extern SiteRecord g_siteRecord;

// Copies up to nBytes from dwAddress and stops before the first byte that is not committed and
// readable (a guard page counts as unreadable); returns the number of bytes copied.
size_t CopyReadable(uint32_t dwAddress, void* pDest, size_t nBytes);

// The address of the current thread's information block (TEB), where its stack limits lie.
uint32_t CurrentThreadBlock();

// The time of the crash and the process's uptime; cheap, and safe before the box is shown.
void TakeCrashTime(CrashSnapshot& snap);

// Everything else of the snapshot, for the faulting thread's context.
void TakeCrashSnapshot(CrashSnapshot& snap, const CONTEXT& context);
