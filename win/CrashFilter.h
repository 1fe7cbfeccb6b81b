// The top-level exception filter: builds the report of the crash, shows it, saves it as
// "errordump.txt" and ends the process.
#pragma once

#include <windows.h>

#include "core/CommandHistory.h"
#include "core/Snapshot.h"
#include "host/HostContract.h"

// Makes the filter the process's top-level one. pLastCommand and pHistory are the record and the ring
// that the hook keeps, read at the crash; site is what start-up found at the script-command site.
// The filter that was there before is discarded.
void InstallCrashFilter(const LastCommandRecord* pLastCommand, const CommandHistory* pHistory, const SiteRecord& site);
