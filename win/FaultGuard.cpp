#include "win/FaultGuard.h"

#include <windows.h>

#include "win/CrashPath.h"

namespace {

LONG CALLBACK FaultGuard(EXCEPTION_POINTERS* pExceptionInfo)
{
    const bool bError = (pExceptionInfo->ExceptionRecord->ExceptionCode & 0xC0000000) == 0xC0000000;
    const DWORD dwReporting = ReportingThread();
    if (bError && dwReporting != 0 && GetCurrentThreadId() == dwReporting)
        TerminateProcess(GetCurrentProcess(), TheCrash().dwCode);
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

bool InstallFaultGuard()
{
    return AddVectoredExceptionHandler(1, FaultGuard) != nullptr;
}
