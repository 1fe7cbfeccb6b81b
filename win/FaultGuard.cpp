/*
 * A vectored handler that ends the process when the reporting thread faults inside this image, and
 * passes on every other exception. InstallFaultGuard measures the image before it registers the
 * handler, which depends on those bounds.
 */
#include "win/FaultGuard.h"

#include <windows.h>

#include "win/CheckedRead.h"
#include "win/CrashPath.h"

namespace {

uint32_t g_dwOwnBase;   // the plugin's image, where its own code lies
uint32_t g_dwOwnSize;

LONG CALLBACK FaultGuard(EXCEPTION_POINTERS* pExceptionInfo)
{
    const EXCEPTION_RECORD& record = *pExceptionInfo->ExceptionRecord;
    // Both top bits set mean error severity: 0xC0000005 passes, while the breakpoint 0x80000003
    // does not.
    const bool bError = (record.ExceptionCode & 0xC0000000) == 0xC0000000;
    const uint32_t dwAt = PointerAddress(record.ExceptionAddress);
    const DWORD dwReporting = ReportingThread();
    // An address below the base wraps to a large unsigned number, so one comparison covers both
    // ends of the image.
    if (bError && dwReporting != 0 && GetCurrentThreadId() == dwReporting && dwAt - g_dwOwnBase < g_dwOwnSize)
        TerminateProcess(GetCurrentProcess(), TheCrash().dwCode);
    return EXCEPTION_CONTINUE_SEARCH;
}

// The image that holds this code, from its headers.
bool FindOwnImage()
{
    MEMORY_BASIC_INFORMATION mbi;
    IMAGE_NT_HEADERS32 nt;
    if (VirtualQuery(reinterpret_cast<const void*>(&FaultGuard), &mbi, sizeof mbi) == 0)
        return false;
    const uint32_t dwBase = PointerAddress(mbi.AllocationBase);
    if (!ReadImageHeaders(dwBase, nt))
        return false;
    g_dwOwnBase = dwBase;
    g_dwOwnSize = nt.OptionalHeader.SizeOfImage;
    return true;
}

} // namespace

bool InstallFaultGuard()
{
    return FindOwnImage() && AddVectoredExceptionHandler(1, FaultGuard) != nullptr;
}
