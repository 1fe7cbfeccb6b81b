// The filters that take a crash into the crash path: the process's top-level exception filter, and
// a vectored handler for the heap's corruption and a broken stack cookie, which a handler on the way
// would swallow before the top level.
#pragma once

#include "win/CrashPath.h"

// At load: the fault guard, the crash path's threads with their jobs, then the filters. The filter
// that was there before is discarded. Without the guard or the path's events nothing is installed:
// the path could neither hand over nor end in time.
void InstallCrashFilter(const CrashJobs& jobs);
