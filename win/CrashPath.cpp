#include "win/CrashPath.h"

#include <winternl.h>

#include <cerrno>
#include <cstring>

#include "win/DebugSymbols.h"
#include "win/LoaderLock.h"
#include "win/Minidump.h"
#include "win/NtLayout.h"
#include "win/ReportFile.h"

extern "C" NTSYSAPI BOOLEAN NTAPI RtlDllShutdownInProgress();

namespace {

constexpr size_t PHASE_COUNT = static_cast<size_t>(CrashPhase::BOX_CLOSED) + 1;
constexpr DWORD REPORT_STACK_BYTES = 256 * 1024;
constexpr DWORD DUMP_STACK_BYTES = 256 * 1024;   // the platform's dump writer reads every module's lists
constexpr DWORD WATCHDOG_STACK_BYTES = 64 * 1024;
constexpr DWORD KEEP_WATCH_MS = 500;     // the keeper's step, twice a second
constexpr DWORD START_WAIT_MS = 1000;    // for a report thread that has not started yet
constexpr DWORD TAKE_WAIT_MS = 250;      // for a running report thread to take the crash: it takes
                                         // 0.03 to 0.13 ms
constexpr DWORD DEADLINE_CHECK_MS = 50;
constexpr DWORD DUMP_WAIT_MS = 5000;     // after OK; the debug symbols a little more, and the other
constexpr DWORD SYMBOLS_WAIT_MS = 1500;  // module's filter the rest of the bound
constexpr uintptr_t ANSWER_STACK_BYTES = 64 * 1024;   // a window procedure's share of the stack

CrashRecord g_crash;
volatile LONG g_bClaimed;
volatile LONG g_phase;
volatile DWORD g_dwPhaseTick;
volatile DWORD g_dwReporter;
HANDLE g_ahReached[PHASE_COUNT];   // manual-reset: set once the phase is reached, for good

void (*g_pReport)();
void (*g_pKeepWatch)();
HANDLE g_hReportThread;
HANDLE g_hDumpThread;
HANDLE g_hWatchdog;
HANDLE g_hHandedOver;           // manual-reset: a crash was handed over
HANDLE g_hReportRunning;        // manual-reset: the report thread has started
HANDLE g_hTaken;                // manual-reset: the report thread became the reporter
HANDLE g_hDumpDone;             // manual-reset
HANDLE g_hSymbolsDone;          // manual-reset: the debug symbols after the dump are done
volatile LONG g_bDumpRunning;   // the dump thread has started and waits for the box
const char* g_szDumpText;
const CrashSnapshot* g_pSnapshot;

// ---- Phases and deadlines ----

bool IsAlive(HANDLE hThread)
{
    return hThread != nullptr && WaitForSingleObject(hThread, 0) == WAIT_TIMEOUT;
}

// A thread that another tool suspended, perhaps more than once, runs again.
void Resume(HANDLE hThread)
{
    for (DWORD i = 0; hThread != nullptr && i <= MAXIMUM_SUSPEND_COUNT; ++i) {
        const DWORD dwBefore = ResumeThread(hThread);
        if (dwBefore == static_cast<DWORD>(-1) || dwBefore <= 1)
            break;
    }
}

bool BecomeReporter()
{
    return InterlockedCompareExchange(reinterpret_cast<volatile LONG*>(&g_dwReporter),
                                      static_cast<LONG>(GetCurrentThreadId()), 0) == 0;
}

bool WaitForPhase(CrashPhase phase, DWORD dwMs)
{
    return WaitForSingleObject(g_ahReached[static_cast<size_t>(phase)], dwMs) == WAIT_OBJECT_0;
}

// The deadline of every waiting thread of the path, TerminateProcess waiting for no lock.
void EndIfOverdue()
{
    const CrashPhase phase = static_cast<CrashPhase>(g_phase);
    if (phase != CrashPhase::NONE && phase != CrashPhase::BOX_UP && GetTickCount() - g_dwPhaseTick > END_BOUND_MS)
        TerminateProcess(GetCurrentProcess(), g_crash.dwCode);
}

// Stack below this frame that the thread can use, counted up to ANSWER_STACK_BYTES: runs of pages
// of the same reservation that are writable, or reserved and free to grow into.
uintptr_t StackRoom()
{
    constexpr DWORD WRITABLE = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    constexpr int MAX_RUNS = 16;
    const uintptr_t nHere = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    MEMORY_BASIC_INFORMATION mbi;
    if (VirtualQuery(reinterpret_cast<void*>(nHere), &mbi, sizeof mbi) == 0)
        return 0;
    const void* pReservation = mbi.AllocationBase;
    uintptr_t nLow = reinterpret_cast<uintptr_t>(mbi.BaseAddress);
    for (int i = 0; i < MAX_RUNS && nHere - nLow < ANSWER_STACK_BYTES; ++i) {
        if (VirtualQuery(reinterpret_cast<void*>(nLow - 1), &mbi, sizeof mbi) == 0 || mbi.AllocationBase != pReservation ||
            (mbi.State != MEM_RESERVE && (mbi.Protect & WRITABLE) == 0))
            break;
        nLow = reinterpret_cast<uintptr_t>(mbi.BaseAddress);
    }
    return nHere - nLow;
}

// Until the process ends, by the reporter or by the deadline: answers the messages that the box
// sends to this thread's windows (one of them may be its owner) while it has stack to spare.
[[noreturn]] void WaitForProcessEnd()
{
    const bool bAnswer = StackRoom() >= ANSWER_STACK_BYTES;
    for (;;) {
        if (bAnswer) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, DEADLINE_CHECK_MS, QS_SENDMESSAGE);
            MSG msg;
            PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        } else {
            Sleep(DEADLINE_CHECK_MS);
        }
        EndIfOverdue();
    }
}

// ---- The threads ----

DWORD WINAPI RunReportThread(LPVOID)
{
    // The C runtime makes a thread's own data on its first use, from the process heap, and
    // formatting a number uses it: here, at start, not at the crash, when the heap may be locked.
    errno = 0;
    SetEvent(g_hReportRunning);
    while (WaitForSingleObject(g_hHandedOver, KEEP_WATCH_MS) == WAIT_TIMEOUT)
        g_pKeepWatch();
    if (!BecomeReporter())
        WaitForProcessEnd();
    SetEvent(g_hTaken);
    g_pReport();
    return 0;
}

// The dump, then the note on it in errordump.txt.
void WriteDumpWithNote()
{
    AppendDumpNote(WriteMinidump(g_crash.pExceptionInfo, g_crash.dwThreadId, g_szDumpText), strlen(g_szDumpText));
}

// The thread stays once the dump is done: its end would run every DLL's thread detach just as the
// reporter ends the process, and a thread that the end kills there can leave a lock that a DLL's
// process detach then waits for.
DWORD WINAPI RunDumpThread(LPVOID)
{
    InterlockedExchange(&g_bDumpRunning, 1);
    WaitForPhase(CrashPhase::BOX_UP, INFINITE);
    WriteDumpWithNote();
    SetEvent(g_hDumpDone);
    AppendDebugSymbols(*g_pSnapshot, g_szDumpText);
    SetEvent(g_hSymbolsDone);
    WaitForProcessEnd();
}

DWORD WINAPI RunWatchdog(LPVOID)
{
    WaitForPhase(CrashPhase::CLAIMED, INFINITE);
    WaitForProcessEnd();
}

// Each with a stack of its own, reserved and committed only as it is used.
HANDLE StartThread(LPTHREAD_START_ROUTINE pStart, DWORD dwStackBytes)
{
    return CreateThread(nullptr, dwStackBytes, pStart, nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
}

HANDLE ManualEvent()
{
    return CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

// ---- The crash ----

bool ClaimCrash(EXCEPTION_POINTERS* pExceptionInfo)
{
    if (InterlockedCompareExchange(&g_bClaimed, 1, 0) != 0)
        return false;
    g_crash = { pExceptionInfo, GetCurrentThreadId(), CurrentThreadBlock(), pExceptionInfo->ExceptionRecord->ExceptionCode };
    EnterPhase(CrashPhase::CLAIMED);
    return true;
}

// True when the report thread became the reporter; false when this thread must be.
bool HandOver()
{
    // A thread made at load starts once the loader lock is free: right after the loading, usually.
    const DWORD dwStartWait = LoaderLockIsMine() ? 0 : START_WAIT_MS;
    if (!IsAlive(g_hReportThread) || WaitForSingleObject(g_hReportRunning, dwStartWait) != WAIT_OBJECT_0)
        return !BecomeReporter();
    SetEvent(g_hHandedOver);
    const HANDLE ahTakenOrGone[] = { g_hTaken, g_hReportThread };
    WaitForMultipleObjects(2, ahTakenOrGone, FALSE, TAKE_WAIT_MS);
    return !BecomeReporter();
}

} // namespace

bool StartCrashPath(void (*pReport)(), void (*pKeepWatch)())
{
    g_pReport = pReport;
    g_pKeepWatch = pKeepWatch;
    for (HANDLE& hReached : g_ahReached) {
        hReached = ManualEvent();
        if (hReached == nullptr)
            return false;
    }
    g_hHandedOver = ManualEvent();
    g_hReportRunning = ManualEvent();
    g_hTaken = ManualEvent();
    g_hDumpDone = ManualEvent();
    g_hSymbolsDone = ManualEvent();
    if (g_hHandedOver == nullptr || g_hReportRunning == nullptr || g_hTaken == nullptr || g_hDumpDone == nullptr ||
        g_hSymbolsDone == nullptr)
        return false;
    g_hWatchdog = StartThread(RunWatchdog, WATCHDOG_STACK_BYTES);
    g_hDumpThread = StartThread(RunDumpThread, DUMP_STACK_BYTES);
    g_hReportThread = StartThread(RunReportThread, REPORT_STACK_BYTES);
    return true;
}

void TakeCrash(EXCEPTION_POINTERS* pExceptionInfo)
{
    // One report per process: a later crash waits until the first one's report ends the process.
    if (!ClaimCrash(pExceptionInfo))
        WaitForProcessEnd();
    Resume(g_hWatchdog);
    Resume(g_hDumpThread);
    Resume(g_hReportThread);
    if (HandOver())
        WaitForProcessEnd();
}

const CrashRecord& TheCrash()
{
    return g_crash;
}

DWORD ReportingThread()
{
    return g_dwReporter;
}

void EnterPhase(CrashPhase phase)
{
    g_dwPhaseTick = GetTickCount();
    InterlockedExchange(&g_phase, static_cast<LONG>(phase));
    for (size_t i = 0; i <= static_cast<size_t>(phase); ++i)
        SetEvent(g_ahReached[i]);
}

void SetCrashToDump(const char* szText, const CrashSnapshot& snap)
{
    g_szDumpText = szText;
    g_pSnapshot = &snap;
    Resume(g_hDumpThread);
}

bool FinishDump()
{
    if (g_bDumpRunning == 0 || !IsAlive(g_hDumpThread)) {
        WriteDumpWithNote();
        return true;
    }
    const HANDLE ahDoneOrGone[] = { g_hDumpDone, g_hDumpThread };
    const DWORD dwWaited = WaitForMultipleObjects(2, ahDoneOrGone, FALSE, DUMP_WAIT_MS);
    if (dwWaited == WAIT_OBJECT_0 + 1 && WaitForSingleObject(g_hDumpDone, 0) != WAIT_OBJECT_0) {
        WriteDumpWithNote();
        return true;
    }
    return dwWaited == WAIT_OBJECT_0 || dwWaited == WAIT_OBJECT_0 + 1;
}

bool FinishDebugSymbols()
{
    if (g_bDumpRunning == 0 || !IsAlive(g_hDumpThread))
        return true;
    const HANDLE ahDoneOrGone[] = { g_hSymbolsDone, g_hDumpThread };
    return WaitForMultipleObjects(2, ahDoneOrGone, FALSE, SYMBOLS_WAIT_MS) != WAIT_TIMEOUT;
}

// ExitProcess lets other modules flush their logs; it waits for the loader lock, which the dump
// writer and the symbol look-up hold while they work, so an unfinished one ends the process at
// once. So does a crash inside ExitProcess itself, whose second call would run the DLLs' detach
// again.
void EndProcess(bool bDumpDone, bool bSymbolsDone)
{
    if (!bDumpDone)
        DiscardMinidump();
    if (!bDumpDone || !bSymbolsDone || RtlDllShutdownInProgress())
        TerminateProcess(GetCurrentProcess(), g_crash.dwCode);
    ExitProcess(g_crash.dwCode);
}
