#include "win/CrashFilter.h"

#include <cstdio>
#include <cstdlib>

#include "core/ExtendedSection.h"
#include "core/ReportText.h"
#include "win/CheckedRead.h"
#include "win/Minidump.h"
#include "win/TakeScriptSnapshot.h"
#include "win/TakeCrashDetail.h"
#include "win/TakeSnapshot.h"

namespace {

const LastCommandRecord* g_pLastCommand;  // the hook's record
const CommandHistory* g_pHistory;         // the hook's ring
SiteRecord g_site;                        // the script-command site as start-up found it

char g_szFallbackDesc[ERROR_DESC_SIZE];   // the description when the heap has no block left
volatile LONG g_dwReportingThread;        // the thread that makes the one report of the process
DWORD g_dwFirstCode;                      // its exception code, the process's exit code

// The extended section's snapshot and text. Static: one report per process, and the faulting
// thread's stack may be nearly used up.
CrashSnapshot g_snapshot;
char g_szExtendedSection[EXTENDED_SECTION_SIZE];
char g_szFileText[ERROR_STRING_SIZE + 4 + EXTENDED_SECTION_SIZE];   // report, separator, section: the dump's comment

// While the report is made, a fault of the filter's own work ends the process as the first
// exception would have, instead of with the filter's fault.
LONG CALLBACK FilterFaultGuard(EXCEPTION_POINTERS* pExceptionInfo)
{
    bool bError = (pExceptionInfo->ExceptionRecord->ExceptionCode & 0xC0000000) == 0xC0000000;
    if (bError && GetCurrentThreadId() == static_cast<DWORD>(g_dwReportingThread))
        ExitProcess(g_dwFirstCode);
    return EXCEPTION_CONTINUE_SEARCH;
}

// Only the first exception reports. Any other thread that gets here waits until the first ends the
// process; the reporting thread itself gets here only if the platform re-enters the filter.
void ClaimReport(DWORD dwCode)
{
    DWORD dwThread = GetCurrentThreadId();
    DWORD dwOwner = static_cast<DWORD>(InterlockedCompareExchange(&g_dwReportingThread,
                                                                  static_cast<LONG>(dwThread), 0));
    if (dwOwner == dwThread)
        ExitProcess(g_dwFirstCode);
    if (dwOwner != 0)
        for (;;)
            Sleep(INFINITE);
    g_dwFirstCode = dwCode;
    AddVectoredExceptionHandler(1, FilterFaultGuard);
}

RegisterSet RegistersOf(const CONTEXT& context)
{
    return { context.Eip, context.Eax, context.Ebx, context.Ecx, context.Edx,
             context.Esi, context.Edi, context.Ebp, context.Esp };
}

LONG WINAPI CrashReportFilter(EXCEPTION_POINTERS* pExceptionInfo)
{
    const DWORD dwCode = pExceptionInfo->ExceptionRecord->ExceptionCode;
    const RegisterSet regs = RegistersOf(*pExceptionInfo->ContextRecord);
    ClaimReport(dwCode);
    TakeCrashTime(g_snapshot);   // the moment of the crash, not the moment the box is closed
    TakeCommandHistory(g_snapshot.script, *g_pHistory, g_pLastCommand->pLastThread);

    // Static, not on the stack: there is one report per process, and a stack that is nearly used
    // up must still carry the box, which needs most of what is left.
    static char code[CODE_LINE_SIZE];
    static char szErrorString[ERROR_STRING_SIZE];
    static char szOpcodeParamDump[OPCODE_DUMP_SIZE];

    char* pszErrorDesc = static_cast<char*>(malloc(ERROR_DESC_SIZE));
    if (pszErrorDesc == nullptr)
        pszErrorDesc = g_szFallbackDesc;

    BuildReport({ code, pszErrorDesc, szErrorString, szOpcodeParamDump }, dwCode, regs, *g_pLastCommand,
                static_cast<const uint32_t*>(AddressPointer(SCRIPT_PARAMS)));

    ShowCursor(TRUE);
    HWND hOwner = FindWindowA(nullptr, "");
    SetForegroundWindow(hOwner);
    ShowCursor(TRUE);
    MessageBoxA(hOwner, szErrorString, "Crash Information", MB_OK);
    HWND hSecond = FindWindowA(nullptr, "");
    SetForegroundWindow(hSecond);

    // Binary mode: the report's own CR LF line ends reach the file unchanged. The report goes to
    // the system first, so that a fault in the extended part, which ends the process through the
    // guard, still leaves it in the file whole.
    FILE* pFile = fopen("errordump.txt", "wb");
    if (pFile != nullptr) {
        fputs(szErrorString, pFile);
        fflush(pFile);
        TakeCrashSnapshot(g_snapshot, *pExceptionInfo->ContextRecord, g_site);
        if (g_site.state == SiteState::ORIGINAL)
            TakeScriptEngine(g_snapshot.script);
        TakeCrashDetail(g_snapshot, *pExceptionInfo);
        ComposeExtendedSection(g_szExtendedSection, sizeof g_szExtendedSection, g_snapshot);
        fputs(SectionSeparator(szErrorString), pFile);
        fputs(g_szExtendedSection, pFile);
        fclose(pFile);
    }
    JoinReportFileText(g_szFileText, sizeof g_szFileText, szErrorString, g_szExtendedSection);
    WriteMinidump(pExceptionInfo, g_szFileText);

    ExitProcess(dwCode);
}

} // namespace

void InstallCrashFilter(const LastCommandRecord* pLastCommand, const CommandHistory* pHistory, const SiteRecord& site)
{
    g_pLastCommand = pLastCommand;
    g_pHistory = pHistory;
    g_site = site;
    SetUnhandledExceptionFilter(CrashReportFilter);
}
