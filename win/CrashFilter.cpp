#include "win/CrashFilter.h"

#include "win/FaultGuard.h"
#include "win/FilterKeeper.h"

namespace {

LONG WINAPI CrashReportFilter(EXCEPTION_POINTERS* pExceptionInfo)
{
    // The other module's filter, called after the report, may call the one it replaced: this one.
    // Any other exception that reaches here from the report's thread went unhandled in the
    // report's work: the process ends with the first crash's code.
    if (GetCurrentThreadId() == ReportingThread()) {
        if (pExceptionInfo != TheCrash().pExceptionInfo)
            EndProcess(true);
        return EXCEPTION_CONTINUE_SEARCH;
    }
    TakeCrash(pExceptionInfo);
}

// The heap manager raises a corrupted heap, and the C runtime a broken stack cookie, as exceptions that
// a handler on the way (a frame that takes everything) would swallow before the top level: taken
// here first, into the same path, once.
LONG CALLBACK TakeCorruption(EXCEPTION_POINTERS* pExceptionInfo)
{
    const DWORD dwCode = pExceptionInfo->ExceptionRecord->ExceptionCode;
    if ((dwCode != STATUS_HEAP_CORRUPTION && dwCode != STATUS_STACK_BUFFER_OVERRUN) ||
        GetCurrentThreadId() == ReportingThread())
        return EXCEPTION_CONTINUE_SEARCH;
    return CrashReportFilter(pExceptionInfo);
}

} // namespace

void InstallCrashFilter(const CrashJobs& jobs)
{
    if (!InstallFaultGuard() || !StartCrashPath(jobs))
        return;
    AddVectoredExceptionHandler(1, TakeCorruption);
    InstallTopLevelFilter(CrashReportFilter);
}
