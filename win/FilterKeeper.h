// The top-level filter kept as scmcrash's. A module that sets its own filter after scmcrash loaded
// silences scmcrash's report; twice a second the report thread takes the filter back and keeps the
// other one, which is called after scmcrash's report with the same exception. The filter that was
// there before scmcrash loaded is discarded.
#pragma once

#include <windows.h>

// At load: makes pFilter the top-level filter.
void InstallTopLevelFilter(LPTOP_LEVEL_EXCEPTION_FILTER pFilter);

// Takes the filter back when another module has replaced it, and keeps that module's filter.
void ReclaimTopLevelFilter();

// Calls the filter that another module set, if any, once.
void CallReplacedFilter(EXCEPTION_POINTERS* pExceptionInfo);
