// The top-level exception filter: builds the report of the crash, shows it, saves it as
// "errordump.txt" and ends the process.
#pragma once

#include <windows.h>

LONG WINAPI CrashReportFilter(EXCEPTION_POINTERS* pExceptionInfo);
