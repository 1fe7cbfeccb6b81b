#include "win/CrashPath.h"

#include <winternl.h>

#include <cerrno>

#include "win/LoaderLock.h"
#include "win/NtLayout.h"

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
constexpr DWORD DUMP_WAIT_MS = 5000;        // after OK; the job after the dump a little more, and the
constexpr DWORD AFTER_DUMP_WAIT_MS = 1500;  // other module's filter the rest of the bound
constexpr uintptr_t ANSWER_STACK_BYTES = 64 * 1024;   // a window procedure's share of the stack

// What load made: the jobs, the threads and the events of their hand-overs. Events are manual-reset:
// once set, for good.
struct PathThreads {
    CrashJobs jobs;
    HANDLE hReport;
    HANDLE hDump;
    HANDLE hWatchdog;
    HANDLE ahReached[PHASE_COUNT];   // set once the phase is reached
    HANDLE hHandedOver;              // a crash was handed over to the report thread
    HANDLE hReportRunning;           // the report thread has started
    HANDLE hTaken;                   // the report thread became the reporter
    HANDLE hDumpDone;
    HANDLE hAfterDumpDone;
};

// The crash: claimed once, then read by every thread of the path.
struct PathState {
    CrashRecord crash;
    volatile LONG bClaimed;
    volatile LONG phase;           // a CrashPhase
    volatile DWORD dwPhaseTick;    // when the phase was entered: the deadline counts from there
    volatile DWORD dwReporter;     // the thread that became the reporter; 0 before
    volatile LONG bDumpRunning;    // the dump thread has started and waits for the box
    volatile LONG bInDumpJob;      // the dump thread runs the dump job
    volatile LONG bDumpFaulted;    // the dump job faulted on the dump thread
};

PathThreads g_threads;
PathState g_state;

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
    return InterlockedCompareExchange(reinterpret_cast<volatile LONG*>(&g_state.dwReporter),
                                      static_cast<LONG>(GetCurrentThreadId()), 0) == 0;
}

bool WaitForPhase(CrashPhase phase, DWORD dwMs)
{
    return WaitForSingleObject(g_threads.ahReached[static_cast<size_t>(phase)], dwMs) == WAIT_OBJECT_0;
}

// The deadline of every waiting thread of the path, TerminateProcess waiting for no lock.
void EndIfOverdue()
{
    const CrashPhase phase = static_cast<CrashPhase>(g_state.phase);
    if (phase != CrashPhase::NONE && phase != CrashPhase::BOX_UP && GetTickCount() - g_state.dwPhaseTick > END_BOUND_MS)
        TerminateProcess(GetCurrentProcess(), g_state.crash.dwCode);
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
    SetEvent(g_threads.hReportRunning);
    while (WaitForSingleObject(g_threads.hHandedOver, KEEP_WATCH_MS) == WAIT_TIMEOUT)
        g_threads.jobs.pKeepWatch();
    if (!BecomeReporter())
        WaitForProcessEnd();
    SetEvent(g_threads.hTaken);
    g_threads.jobs.pReport(false);
    EndProcess(true);   // the report ends the process itself: this is only the backstop
}

// The thread stays once its jobs are done: its end would run every DLL's thread detach just as the
// reporter ends the process, and a thread that the end kills there can leave a lock that a DLL's
// process detach then waits for.
DWORD WINAPI RunDumpThread(LPVOID)
{
    InterlockedExchange(&g_state.bDumpRunning, 1);
    WaitForPhase(CrashPhase::BOX_UP, INFINITE);
    InterlockedExchange(&g_state.bInDumpJob, 1);
    g_threads.jobs.pDump();
    InterlockedExchange(&g_state.bInDumpJob, 0);
    SetEvent(g_threads.hDumpDone);
    g_threads.jobs.pAfterDump();
    SetEvent(g_threads.hAfterDumpDone);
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

bool MakeEvent(HANDLE& hEvent)
{
    hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return hEvent != nullptr;
}

// ---- The crash ----

bool ClaimCrash(EXCEPTION_POINTERS* pExceptionInfo, DWORD dwThreadId, uint32_t dwThreadBlock)
{
    if (InterlockedCompareExchange(&g_state.bClaimed, 1, 0) != 0)
        return false;
    g_state.crash = { pExceptionInfo, dwThreadId, dwThreadBlock, pExceptionInfo->ExceptionRecord->ExceptionCode };
    EnterPhase(CrashPhase::CLAIMED);
    return true;
}

// The platform's dump writer can fault inside the system on the dump thread (a module's broken
// debug file, a module that changes under it), where nothing catches it: the dump is given up at
// once, with a note, rather than waited for. The thread keeps what it holds (the loader lock among
// it): the reporter ends the process at once.
void GiveUpDump(DWORD dwCode)
{
    if (GetCurrentThreadId() != GetThreadId(g_threads.hDump) || g_state.bInDumpJob == 0)
        return;
    InterlockedExchange(&g_state.bInDumpJob, 0);
    InterlockedExchange(&g_state.bDumpFaulted, 1);
    g_threads.jobs.pDumpFaulted(dwCode);
    SetEvent(g_threads.hDumpDone);
}

// True when the report thread became the reporter; false when this thread must be.
bool HandOver()
{
    // A thread made at load starts once the loader lock is free: right after the loading, usually.
    const DWORD dwStartWait = LoaderLockIsMine() ? 0 : START_WAIT_MS;
    if (!IsAlive(g_threads.hReport) || WaitForSingleObject(g_threads.hReportRunning, dwStartWait) != WAIT_OBJECT_0)
        return !BecomeReporter();
    SetEvent(g_threads.hHandedOver);
    const HANDLE ahTakenOrGone[] = { g_threads.hTaken, g_threads.hReport };
    WaitForMultipleObjects(2, ahTakenOrGone, FALSE, TAKE_WAIT_MS);
    return !BecomeReporter();
}

// The claimant becomes the faulting thread of the steps that follow: it hands the report over.
[[noreturn]] void TakeClaimed(EXCEPTION_POINTERS* pExceptionInfo, DWORD dwThreadId, uint32_t dwThreadBlock)
{
    // One report per process: a later crash waits until the first one's report ends the process.
    if (!ClaimCrash(pExceptionInfo, dwThreadId, dwThreadBlock)) {
        GiveUpDump(pExceptionInfo->ExceptionRecord->ExceptionCode);
        WaitForProcessEnd();
    }
    Resume(g_threads.hWatchdog);
    Resume(g_threads.hDump);
    Resume(g_threads.hReport);
    if (HandOver())
        WaitForProcessEnd();
    g_threads.jobs.pReport(true);
    EndProcess(true);
}

} // namespace

bool StartCrashPath(const CrashJobs& jobs)
{
    g_threads.jobs = jobs;
    FindLoaderLock();
    for (HANDLE& hReached : g_threads.ahReached)
        if (!MakeEvent(hReached))
            return false;
    if (!MakeEvent(g_threads.hHandedOver) || !MakeEvent(g_threads.hReportRunning) || !MakeEvent(g_threads.hTaken) ||
        !MakeEvent(g_threads.hDumpDone) || !MakeEvent(g_threads.hAfterDumpDone))
        return false;
    g_threads.hWatchdog = StartThread(RunWatchdog, WATCHDOG_STACK_BYTES);
    g_threads.hDump = StartThread(RunDumpThread, DUMP_STACK_BYTES);
    g_threads.hReport = StartThread(RunReportThread, REPORT_STACK_BYTES);
    return true;
}

void TakeCrash(EXCEPTION_POINTERS* pExceptionInfo)
{
    TakeClaimed(pExceptionInfo, GetCurrentThreadId(), CurrentThreadBlock());
}

void TakeFreeze(EXCEPTION_POINTERS* pExceptionInfo, DWORD dwThreadId, uint32_t dwThreadBlock)
{
    TakeClaimed(pExceptionInfo, dwThreadId, dwThreadBlock);
}

bool CrashClaimed()
{
    return g_state.bClaimed != 0;
}

const CrashRecord& TheCrash()
{
    return g_state.crash;
}

DWORD ReportingThread()
{
    return g_state.dwReporter;
}

void EnterPhase(CrashPhase phase)
{
    g_state.dwPhaseTick = GetTickCount();
    InterlockedExchange(&g_state.phase, static_cast<LONG>(phase));
    for (size_t i = 0; i <= static_cast<size_t>(phase); ++i)
        SetEvent(g_threads.ahReached[i]);
}

void LetDumpBegin()
{
    Resume(g_threads.hDump);
}

bool FinishDump()
{
    if (g_state.bDumpRunning == 0 || !IsAlive(g_threads.hDump)) {
        g_threads.jobs.pDump();
        return true;
    }
    const HANDLE ahDoneOrGone[] = { g_threads.hDumpDone, g_threads.hDump };
    const DWORD dwWaited = WaitForMultipleObjects(2, ahDoneOrGone, FALSE, DUMP_WAIT_MS);
    if (g_state.bDumpFaulted != 0)
        return false;
    if (dwWaited == WAIT_OBJECT_0 + 1 && WaitForSingleObject(g_threads.hDumpDone, 0) != WAIT_OBJECT_0) {
        g_threads.jobs.pDump();
        return true;
    }
    return dwWaited == WAIT_OBJECT_0 || dwWaited == WAIT_OBJECT_0 + 1;
}

bool FinishAfterDump()
{
    if (g_state.bDumpRunning == 0 || !IsAlive(g_threads.hDump))
        return true;
    const HANDLE ahDoneOrGone[] = { g_threads.hAfterDumpDone, g_threads.hDump };
    return WaitForMultipleObjects(2, ahDoneOrGone, FALSE, AFTER_DUMP_WAIT_MS) != WAIT_TIMEOUT;
}

// ExitProcess waits for the loader lock, which a job still running may hold; a second call, for a
// crash inside ExitProcess itself, would run the DLLs' detach again.
void EndProcess(bool bAtOnce)
{
    if (bAtOnce || RtlDllShutdownInProgress())
        TerminateProcess(GetCurrentProcess(), g_state.crash.dwCode);
    ExitProcess(g_state.crash.dwCode);
}
