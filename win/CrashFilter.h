// The top-level exception filter and the report of a crash: the report and the extended section in
// "errordump.txt" first, then the box that shows the report, the dump while the box is up, and the
// end of the process with the exception's code.
#pragma once

#include <windows.h>

#include "core/CommandHistory.h"
#include "core/Snapshot.h"
#include "host/HostContract.h"

// At load: makes the filter the process's top-level one and starts the threads of the crash path.
// pLastCommand and pHistory are the record and the ring that the hook keeps, read at the crash;
// pSiteWatch is what the plugin does at the script-command site, and pKeepSite its check of the
// site, which the report thread runs twice a second beside the filter's. The filter that was there
// before is discarded.
void InstallCrashFilter(const LastCommandRecord* pLastCommand, const CommandHistory* pHistory,
                        const SiteWatch* pSiteWatch, void (*pKeepSite)());
