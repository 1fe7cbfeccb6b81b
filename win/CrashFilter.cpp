#include "win/CrashFilter.h"

#include "core/BoxText.h"
#include "core/ExtendedSection.h"
#include "core/ReportText.h"
#include "win/CheckedRead.h"
#include "win/CrashBox.h"
#include "win/CrashPath.h"
#include "win/FaultGuard.h"
#include "win/FilterKeeper.h"
#include "win/HostCodeFile.h"
#include "win/LoaderLock.h"
#include "win/NtLayout.h"
#include "win/ReportFile.h"
#include "win/TakeCrashDetail.h"
#include "win/TakeScriptSnapshot.h"
#include "win/TakeSnapshot.h"

namespace {

const LastCommandRecord* g_pLastCommand;  // the hook's record
const CommandHistory* g_pHistory;         // the hook's ring
const SiteWatch* g_pSiteWatch;            // what the plugin did at the script-command site
void (*g_pKeepSite)();                    // the plugin's check of the site

// The crash path's buffers, here and in the modules it calls, are static rather than on a stack:
// there is one report per process, and where the report thread cannot take the crash the report is
// made on the faulting thread, whose stack may be nearly used up.
char g_szCodeLine[CODE_LINE_SIZE];
char g_szErrorDesc[ERROR_DESC_SIZE];
char g_szErrorString[ERROR_STRING_SIZE];
char g_szOpcodeParamDump[OPCODE_DUMP_SIZE];
uint32_t g_adwParamSlots[SCRIPT_PARAM_SLOTS];
char g_szBoxText[BOX_TEXT_SIZE];
constinit CrashSnapshot g_snapshot {};   // its registers have defaults: constinit keeps it free of start-up code
char g_szExtendedSection[EXTENDED_SECTION_SIZE];
char g_szFileText[ERROR_STRING_SIZE + 4 + EXTENDED_SECTION_SIZE];   // report, separator, section: the dump's comment

// The report of the crash into errordump.txt, on the thread that makes it.
SaveOutcome WriteReport()
{
    const CrashRecord& crash = TheCrash();
    EXCEPTION_POINTERS* pExceptionInfo = crash.pExceptionInfo;
    const DWORD dwCode = crash.dwCode;
    TakeCrashTime(g_snapshot);
    TakeRegisters(g_snapshot.registers, *pExceptionInfo->ContextRecord);
    TakeCommandHistory(g_snapshot.script, *g_pHistory, g_pLastCommand->pLastThread);
    const bool bSlots = CopyReadable(SCRIPT_PARAMS, g_adwParamSlots, sizeof g_adwParamSlots) == sizeof g_adwParamSlots;
    ComposeWholeReport({ g_szCodeLine, g_szErrorDesc, g_szErrorString, g_szOpcodeParamDump }, dwCode,
                       g_snapshot.registers.general, *g_pLastCommand, bSlots ? g_adwParamSlots : nullptr);

    // The report goes to the file before the section is made, so that a fault in the section's
    // reads, which ends the process through the guard, still leaves the report whole.
    const SaveOutcome saved = OpenReportFile();
    AppendToReportFile(g_szErrorString);
    TakeCrashSnapshot(g_snapshot, *g_pSiteWatch, crash.dwThreadBlock);
    if (g_snapshot.host.build == GameBuild::V10_US)
        TakeScriptEngine(g_snapshot.script);
    TakeCrashDetail(g_snapshot, *pExceptionInfo);
    ComposeExtendedSection(g_szExtendedSection, sizeof g_szExtendedSection, g_snapshot);
    AppendToReportFile(SectionSeparator(g_szErrorString));
    AppendToReportFile(g_szExtendedSection);
    CloseReportFile();
    return saved;
}

// The box, the dump while it is up, the other module's filter, and the end.
[[noreturn]] void PresentReport(const SaveOutcome& saved)
{
    ComposeBoxText(g_szBoxText, g_szErrorString, saved);
    JoinReportFileText(g_szFileText, sizeof g_szFileText, g_szErrorString, g_szExtendedSection);
    SetCrashToDump(g_szFileText, g_snapshot);
    ShowCrashBox(g_szBoxText);
    const bool bDumpDone = FinishDump();
    const bool bSymbolsDone = bDumpDone && FinishDebugSymbols();
    CallReplacedFilter(TheCrash().pExceptionInfo);
    EndProcess(bDumpDone, bSymbolsDone);
}

// Twice a second until a crash: the filter and the script site, each taken back when another
// module took it.
void KeepWatch()
{
    ReclaimTopLevelFilter();
    g_pKeepSite();
}

[[noreturn]] void MakeReport()
{
    PresentReport(WriteReport());
}

// Where the report thread cannot run, the watchdog may not either, and nothing would end the process
// if the box hung: the box comes only when the loader lock, which its first window may need, is free
// or this thread's.
[[noreturn]] void ReportOnFaultingThread()
{
    const SaveOutcome saved = WriteReport();
    CRITICAL_SECTION* pLoaderLock = TryTakeLoaderLock();
    if (pLoaderLock == nullptr)
        TerminateProcess(GetCurrentProcess(), TheCrash().dwCode);
    LeaveCriticalSection(pLoaderLock);
    PresentReport(saved);
}

LONG WINAPI CrashReportFilter(EXCEPTION_POINTERS* pExceptionInfo)
{
    // The other module's filter, called after the report, may call the one it replaced: this one.
    // Any other exception that reaches here from the report's thread went unhandled in the
    // report's work: the process ends with the first crash's code.
    if (GetCurrentThreadId() == ReportingThread()) {
        if (pExceptionInfo != TheCrash().pExceptionInfo)
            TerminateProcess(GetCurrentProcess(), TheCrash().dwCode);
        return EXCEPTION_CONTINUE_SEARCH;
    }
    TakeCrash(pExceptionInfo);
    ReportOnFaultingThread();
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

void InstallCrashFilter(const LastCommandRecord* pLastCommand, const CommandHistory* pHistory,
                        const SiteWatch* pSiteWatch, void (*pKeepSite)())
{
    g_pLastCommand = pLastCommand;
    g_pHistory = pHistory;
    g_pSiteWatch = pSiteWatch;
    g_pKeepSite = pKeepSite;
    PrepareReportFile();
    PrepareHostCodeFile();
    // Without its events and its guard the crash path could neither hand over nor end in time.
    if (!InstallFaultGuard() || !StartCrashPath(MakeReport, KeepWatch))
        return;
    AddVectoredExceptionHandler(1, TakeCorruption);
    InstallTopLevelFilter(CrashReportFilter);
}
