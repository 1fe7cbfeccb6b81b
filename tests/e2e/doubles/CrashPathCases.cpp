#include "CrashPathCases.h"

#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "HostCases.h"
#include "HostSteps.h"

namespace {

constexpr const char* OTHER_DLL = "scmcrash_other_dll.dll";
constexpr const char* ENTRY_VARIABLE = "SCMCRASH_E2E_ENTRY";     // read by the other DLL's entry
constexpr const char* DETACH_VARIABLE = "SCMCRASH_E2E_DETACH";   // ... and by its detach
constexpr const char* DETACHED_LATER_DLL = "other-copy.dll";      // a copy of it in the case's folder
constexpr const char* HUNG_WINDOW_EVENT = "scmcrash-hung-window-";
constexpr uint32_t SHORT_STACK_ESP = 0x00EFF000;   // on a page boundary: what is left below is exact
constexpr uint32_t SECOND_CRASH_ESP = 0x00D7FEF0;  // the second crasher's, far below the first's
constexpr uint32_t SECOND_CRASH_EBP = 0x00D7FF00;
constexpr DWORD MSVC_EXCEPTION = 0xE06D7363;
constexpr DWORD HEAP_CORRUPTION = 0xC0000374;
constexpr DWORD STACK_COOKIE_BROKEN = 0xC0000409;
constexpr int PLUGIN_THREADS = 3;                  // the report thread, the dump thread, the watchdog
constexpr ULONG_PTR MSVC_MAGIC = 0x19930520;
constexpr int MANY_MODULES = 300;
constexpr DWORD RECLAIM_WAIT_MS = 1500;            // more than the plugin's second between its checks
constexpr DWORD THREADS_START_MS = 500;            // for the plugin's threads to start after its load
constexpr DWORD LOCK_RELEASE_MS = 1500;            // from the crash until the loader lock is free again
// Five folders of sixty characters, one in the other: with the case's folder, longer than MAX_PATH.
#define SIXTY "folder-of-sixty-characters-0123456789-0123456789-0123456789-"
constexpr const char* LONG_FOLDER = SIXTY "\\" SIXTY "\\" SIXTY "\\" SIXTY "\\" SIXTY;
#undef SIXTY

std::string BesideThisProgram(const char* szFile)
{
    char szPath[MAX_PATH];
    const DWORD dwLength = GetModuleFileNameA(nullptr, szPath, sizeof szPath);
    if (dwLength == 0 || dwLength >= sizeof szPath)
        SetupFailed("find this program's folder");
    std::string sPath = szPath;
    return sPath.substr(0, sPath.find_last_of('\\') + 1) + szFile;
}

HMODULE LoadOtherDll()
{
    HMODULE hDll = LoadLibraryA(BesideThisProgram(OTHER_DLL).c_str());
    if (hDll == nullptr)
        SetupFailed("load the other DLL");
    return hDll;
}

void SetFunctionVariable(const char* szVariable, void (*pFunction)())
{
    char szAddress[16];
    snprintf(szAddress, sizeof szAddress, "%X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(pFunction)));
    SetEnvironmentVariableA(szVariable, szAddress);
}

// The other DLL's entry calls pFunction when it loads.
void CallFromOtherDllsEntry(void (*pFunction)())
{
    SetFunctionVariable(ENTRY_VARIABLE, pFunction);
    LoadOtherDll();
}

// The moment of the crash as a file time, for the driver's check that the process ended in time
// after it.
void NoteCrashTime()
{
    NoteTimeIn("crash-time.txt");
}

void StartCommand(const char (&name)[9])
{
    LoadPlugin();
    SetThread(THREAD_INTRO, name);
    RunCommand(THREAD_INTRO, 0x0001);
}

// ---- Locks held by another thread ----

HANDLE g_hHeld;   // set once the other thread holds its lock

DWORD WINAPI HoldHeapLock(LPVOID)
{
    HeapLock(GetProcessHeap());
    SetEvent(g_hHeld);
    Sleep(INFINITE);
    return 0;
}

void BlockInEntry()
{
    SetEvent(g_hHeld);
    Sleep(INFINITE);
}

DWORD WINAPI HoldLoaderLock(LPVOID)
{
    CallFromOtherDllsEntry(BlockInEntry);
    return 0;
}

void HoldLockInOtherThread(LPTHREAD_START_ROUTINE pHold)
{
    g_hHeld = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE hThread = CreateThread(nullptr, 0, pHold, nullptr, 0, nullptr);
    if (g_hHeld == nullptr || hThread == nullptr || WaitForSingleObject(g_hHeld, 10000) != WAIT_OBJECT_0)
        SetupFailed("hold a lock in another thread");
    CloseHandle(hThread);
}

// The watcher runs: its rundll32.exe has loaded the plugin. Starting it takes the heap, so that a
// lock held from the first moment on would leave it half made; the heap's case is the crash's.
void WaitForWatcher()
{
    constexpr DWORD WATCHER_WAIT_MS = 10000;
    for (DWORD dwWaited = 0; dwWaited < WATCHER_WAIT_MS; dwWaited += 20) {
        HANDLE hProcesses = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        PROCESSENTRY32 process = {};
        process.dwSize = sizeof process;
        DWORD dwWatcher = 0;
        for (BOOL b = Process32First(hProcesses, &process); b; b = Process32Next(hProcesses, &process))
            if (process.th32ParentProcessID == GetCurrentProcessId() && _stricmp(process.szExeFile, "rundll32.exe") == 0)
                dwWatcher = process.th32ProcessID;
        CloseHandle(hProcesses);
        HANDLE hModules = dwWatcher != 0 ? CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, dwWatcher) : INVALID_HANDLE_VALUE;
        MODULEENTRY32 module = {};
        module.dwSize = sizeof module;
        bool bLoaded = false;
        for (BOOL b = hModules != INVALID_HANDLE_VALUE && Module32First(hModules, &module); b; b = Module32Next(hModules, &module))
            bLoaded = bLoaded || _stricmp(module.szModule, "scmcrash.asi") == 0;
        if (hModules != INVALID_HANDLE_VALUE)
            CloseHandle(hModules);
        if (bLoaded)
            return;
        Sleep(20);
    }
    SetupFailed("see the watcher run");
}

void SurviveHeapLock()
{
    StartCommand("heaplock");
    WaitForWatcher();
    NoteCrashTime();
    HoldLockInOtherThread(HoldHeapLock);
    CrashUnknown();
}

// The holder returns from the DLL's entry a moment after the crash: the box comes then.
void BlockInEntryAWhile()
{
    SetEvent(g_hHeld);
    Sleep(LOCK_RELEASE_MS);
}

DWORD WINAPI HoldLoaderLockAWhile(LPVOID)
{
    CallFromOtherDllsEntry(BlockInEntryAWhile);
    return 0;
}

void SurviveLoaderLockReleased()
{
    StartCommand("release\0");
    Sleep(THREADS_START_MS);
    HoldLockInOtherThread(HoldLoaderLockAWhile);
    CrashUnknown();
}

void SurviveLoaderLock()
{
    StartCommand("loader\0\0");
    Sleep(THREADS_START_MS);
    HoldLockInOtherThread(HoldLoaderLock);
    NoteCrashTime();
    CrashUnknown();
}

// ---- A broken heap, a stack nearly used up ----

// A freed block's first bytes hold the links of the heap's free list: a write after the free breaks
// it, and a later allocation from it faults.
void SurviveFreeList()
{
    StartCommand("freelist");
    // Made before the scribble: an allocation after it may meet the scribbled list, depending on
    // what the double allocated before.
    const std::string sScribbled = "the C runtime's free list is scribbled";
    void* pBlock = malloc(512);
    void* pKeep = malloc(512);   // keeps the freed block from merging with the heap's free end
    // The write after the free is the point; the compiler must not see it as one.
    volatile uintptr_t nFreed = reinterpret_cast<uintptr_t>(pBlock);
    free(pBlock);
    memset(reinterpret_cast<void*>(nFreed), 0x5A, 16);
    Check(pKeep != nullptr && !HeapValidate(reinterpret_cast<HANDLE>(_get_heap_handle()), 0, nullptr), sScribbled);
    CrashUnknown();
}

// Only nLeft bytes of the crash stack below ESP can be touched, then the crash: CrashUnknown's with
// ESP on a page boundary.
[[noreturn]] void CrashWithStackLeftNow(uint32_t nLeft)
{
    DWORD dwOld;
    const uint32_t dwFloor = SHORT_STACK_ESP - nLeft;
    MEMORY_BASIC_INFORMATION mbi;
    if (!VirtualProtect(&At<uint8_t>(CRASH_STACK.dwBottom), dwFloor - CRASH_STACK.dwBottom, PAGE_NOACCESS, &dwOld) ||
        VirtualQuery(&At<uint8_t>(dwFloor - 1), &mbi, sizeof mbi) == 0 || mbi.Protect != PAGE_NOACCESS)
        SetupFailed("use up the crash stack");
    printf("PASS %u KiB of stack left below ESP\n", static_cast<unsigned>(nLeft / 1024));
    Crash(Fault::WRITE_TO_NULL, { 0x00401234, 0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555,
                                  0x66666666, 0x00EFFF00, SHORT_STACK_ESP, EFLAGS_PLAIN });
}

void CrashWithStackLeft(uint32_t nLeft)
{
    StartCommand("deep\0\0\0\0");
    CrashWithStackLeftNow(nLeft);
}

void SurviveStack4() { CrashWithStackLeft(4 * 1024); }
void SurviveStack8() { CrashWithStackLeft(8 * 1024); }
void SurviveStack16() { CrashWithStackLeft(16 * 1024); }
void SurviveStack32() { CrashWithStackLeft(32 * 1024); }

// ---- Windows and files ----

void SurviveHungWindowElsewhere()
{
    char szCommand[2 * MAX_PATH];
    snprintf(szCommand, sizeof szCommand, "\"%s\" --hung-window %lu", BesideThisProgram("scmcrash_host_double.exe").c_str(),
             GetCurrentProcessId());
    const std::string sEvent = HUNG_WINDOW_EVENT + std::to_string(GetCurrentProcessId());
    HANDLE hOpen = CreateEventA(nullptr, TRUE, FALSE, sEvent.c_str());
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (hOpen == nullptr ||
        !CreateProcessA(nullptr, szCommand, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process) ||
        WaitForSingleObject(hOpen, 10000) != WAIT_OBJECT_0)
        SetupFailed("start a process with a hung window");
    printf("PASS another process has a hung window with an empty title\n");
    StartCommand("hung\0\0\0\0");
    CrashUnknown();
}

// A window of the game's own process with an empty title, on a thread that never answers.
DWORD WINAPI OpenWindowAndHang(LPVOID)
{
    HWND hWnd = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    if (hWnd != nullptr)
        SetEvent(g_hHeld);
    Sleep(INFINITE);
    return 0;
}

void SurviveHungWindowOwn()
{
    StartCommand("ownhung\0");
    HoldLockInOtherThread(OpenWindowAndHang);
    printf("PASS a thread of this process has a hung window with an empty title\n");
    CrashUnknown();
}

// The crash comes inside the window procedure of the game's window, called by the system from a
// message: the faulting thread must go on answering the box's messages to that window, its owner.
LRESULT CALLBACK CrashOnUserMessage(HWND hWnd, UINT uMessage, WPARAM wParam, LPARAM lParam)
{
    if (uMessage == WM_USER)
        CrashUnknown();
    return DefWindowProcA(hWnd, uMessage, wParam, lParam);
}

void SurviveCrashInWindowProc()
{
    StartCommand("winproc\0");
    WNDCLASSA wc = {};
    wc.lpfnWndProc = CrashOnUserMessage;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ScmcrashHostWindow";
    HWND hWnd = RegisterClassA(&wc) == 0 ? nullptr
                                         : CreateWindowExA(0, wc.lpszClassName, "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                                           320, 200, nullptr, nullptr, wc.hInstance, nullptr);
    if (hWnd == nullptr)
        SetupFailed("open a window with an empty title");
    printf("PASS window with an empty title opened\n");
    SendMessageA(hWnd, WM_USER, 0, 0);
}

void SurviveManyModules()
{
    const std::string sOther = BesideThisProgram(OTHER_DLL);
    CreateDirectoryA("modules", nullptr);
    int nLoaded = 0;
    for (int i = 0; i < MANY_MODULES; ++i) {
        char szCopy[32];
        snprintf(szCopy, sizeof szCopy, "modules\\module%03d.dll", i);
        if (CopyFileA(sOther.c_str(), szCopy, FALSE) && LoadLibraryA(szCopy) != nullptr)
            ++nLoaded;
    }
    Check(nLoaded == MANY_MODULES, std::to_string(MANY_MODULES) + " more modules loaded", std::to_string(nLoaded));
    StartCommand("modules\0");
    CrashUnknown();
}

// Into the folder szPath, relative to the current one, made step by step; it becomes the current
// folder, as a game's own changes of it do after the plugin loaded.
void MoveInto(const char* szPath)
{
    const std::string sPath = szPath;
    bool bMoved = true;
    for (size_t nAt = 0; nAt <= sPath.size() && bMoved;) {
        const size_t nEnd = std::min(sPath.find('\\', nAt), sPath.size());
        const std::string sStep = sPath.substr(nAt, nEnd - nAt);
        CreateDirectoryA(sStep.c_str(), nullptr);
        bMoved = SetCurrentDirectoryA(sStep.c_str()) != 0;
        nAt = nEnd + 1;
    }
    Check(bMoved, "the game made another folder its current one");
}

void SurviveFolderMoved()
{
    StartCommand("moved\0\0\0");
    MoveInto("moved");
    CrashUnknown();
}

void SurviveFolderLong()
{
    StartCommand("long\0\0\0\0");
    MoveInto(LONG_FOLDER);
    wchar_t wszFolder[2 * MAX_PATH];
    Check(GetCurrentDirectoryW(2 * MAX_PATH, wszFolder) > MAX_PATH, "the current folder is longer than MAX_PATH");
    CrashUnknown();
}

// ---- A loader list that loops ----

constexpr uint32_t PEB_LOADER_DATA = 0x0C;
constexpr uint32_t LOADER_DATA_LOAD_ORDER = 0x0C;   // the list head of the modules in load order
constexpr DWORD LOOP_HOLD_MS = 20000;               // at most, until the report is in the file

uint32_t* g_pLastLink;    // the last entry's forward link, made to lead back
uint32_t g_dwHeadLink;    // ... where it led: the list's head

// The loop stays until the report's module list is in errordump.txt, then the list is whole again:
// the loader walks it too, for the box's first window and the dump writer.
DWORD WINAPI MendLoopOnceReported(LPVOID)
{
    for (DWORD dwWaited = 0; dwWaited < LOOP_HOLD_MS; dwWaited += 5) {
        std::string sReport;
        FILE* pFile = fopen("errordump.txt", "rb");
        if (pFile != nullptr) {
            char buf[4096];
            for (size_t n; (n = fread(buf, 1, sizeof buf, pFile)) != 0;)
                sReport.append(buf, n);
            fclose(pFile);
        }
        if (sReport.find("walked no further") != std::string::npos || sReport.find("more modules") != std::string::npos)
            break;
        Sleep(5);
    }
    *g_pLastLink = g_dwHeadLink;
    return 0;
}

// The last module's forward link leads back to the second module, and the walk never meets the
// head again.
void SurviveLoaderLoop()
{
    StartCommand("loop\0\0\0\0");
    HANDLE hMend = CreateThread(nullptr, 0, MendLoopOnceReported, nullptr, CREATE_SUSPENDED, nullptr);
    if (hMend == nullptr)
        SetupFailed("start the thread that mends the loader list");
    uint32_t dwPeb;
    asm("movl %%fs:0x30, %0" : "=r"(dwPeb));   // the thread block's pointer to the process block
    const uint32_t dwHead = At<uint32_t>(dwPeb + PEB_LOADER_DATA) + LOADER_DATA_LOAD_ORDER;
    const uint32_t dwFirst = At<uint32_t>(dwHead);
    const uint32_t dwSecond = At<uint32_t>(dwFirst);
    const uint32_t dwLast = At<uint32_t>(dwHead + 4);
    if (dwSecond == dwHead || dwLast == dwHead)
        SetupFailed("find the loader list's entries");
    g_pLastLink = &At<uint32_t>(dwLast);
    g_dwHeadLink = dwHead;
    *g_pLastLink = dwSecond;
    ResumeThread(hMend);
    CrashUnknown();
}

// ---- Two crashes at once, a C++ throw, a crash inside a DLL's entry ----

HANDLE g_hGo;

DWORD WINAPI CrashSecond(LPVOID)
{
    WaitForSingleObject(g_hGo, INFINITE);
    CrashWith({ 0x00401234, 0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555, 0x66666666,
                SECOND_CRASH_EBP, SECOND_CRASH_ESP, EFLAGS_PLAIN },
              CRASH_STACK);
}

// Both threads fault at the same instruction, released by one event, each on its own part of the
// crash stack; one of the two reports wins.
void SurviveTwoAtOnce()
{
    static const uint8_t WRITE_TO_NULL[] = { 0xC6, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00 };
    StartCommand("twice\0\0\0");
    WriteCode(0x00401234, WRITE_TO_NULL, sizeof WRITE_TO_NULL);
    g_hGo = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE hSecond = CreateThread(nullptr, 0, CrashSecond, nullptr, 0, nullptr);
    if (g_hGo == nullptr || hSecond == nullptr)
        SetupFailed("start the second crasher");
    Sleep(100);   // the second thread waits for the event by now
    SetEvent(g_hGo);
    Crash(Fault::JUMP_ONLY, { 0x00401234, 0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555, 0x66666666,
                              0x00EFFF00, 0x00EFFEF0, EFLAGS_PLAIN });
}

// What MSVC's throw raises: the magic number, the thrown object and its type's throw information.
void SurviveMsvcThrow()
{
    static int nThrown = 42;
    static const uint32_t THROW_INFO[4] = {};
    StartCommand("throw\0\0\0");
    NoteRaisedContext(MSVC_EXCEPTION);
    const ULONG_PTR arguments[3] = { MSVC_MAGIC, reinterpret_cast<ULONG_PTR>(&nThrown),
                                     reinterpret_cast<ULONG_PTR>(THROW_INFO) };
    RaiseException(MSVC_EXCEPTION, EXCEPTION_NONCONTINUABLE, 3, arguments);
}

// A frame of the structured handlers' chain whose handler swallows every exception: execution goes
// on after the raise.
struct HandlerFrame {
    HandlerFrame* pNext;
    EXCEPTION_DISPOSITION(__cdecl* pHandler)(EXCEPTION_RECORD*, void*, CONTEXT*, void*);
};

EXCEPTION_DISPOSITION __cdecl SwallowEverything(EXCEPTION_RECORD*, void*, CONTEXT*, void*)
{
    return ExceptionContinueExecution;
}

// dwCode raised inside a frame that would swallow it; the plugin must take it before that frame.
void RaiseInSwallowingFrame(DWORD dwCode)
{
    NoteRaisedContext(dwCode);
    HandlerFrame frame = { nullptr, SwallowEverything };
    asm volatile("movl %%fs:0, %0" : "=r"(frame.pNext));
    asm volatile("movl %0, %%fs:0" : : "r"(&frame) : "memory");
    RaiseException(dwCode, 0, 0, nullptr);
    asm volatile("movl %0, %%fs:0" : : "r"(frame.pNext) : "memory");
    printf("FAIL the exception 0x%08lX was swallowed\n", dwCode);
}

// What the heap manager raises for a broken heap.
void SurviveHeapCorruption()
{
    StartCommand("heapbad\0");
    RaiseInSwallowingFrame(HEAP_CORRUPTION);
}

// What the C runtime raises for a broken stack cookie.
void SurviveStackCookie()
{
    StartCommand("cookie\0\0");
    RaiseInSwallowingFrame(STACK_COOKIE_BROKEN);
}

// ---- The plugin's threads cannot run ----

// Every other thread of the process, as the system lists them, each given to pStep; returns how
// many pStep took.
int ForEachOtherThread(bool (*pStep)(HANDLE))
{
    HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (hSnapshot == INVALID_HANDLE_VALUE)
        SetupFailed("list the process's threads");
    int nTaken = 0;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL bMore = Thread32First(hSnapshot, &entry); bMore; bMore = Thread32Next(hSnapshot, &entry)) {
        if (entry.th32OwnerProcessID != GetCurrentProcessId() || entry.th32ThreadID == GetCurrentThreadId())
            continue;
        HANDLE hThread = OpenThread(THREAD_SUSPEND_RESUME | THREAD_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ThreadID);
        if (hThread != nullptr && pStep(hThread))
            ++nTaken;
        CloseHandle(hThread);
    }
    CloseHandle(hSnapshot);
    return nTaken;
}

// Twice, as a tool may: once resumed, the thread is still suspended.
bool SuspendTwice(HANDLE hThread)
{
    return SuspendThread(hThread) != static_cast<DWORD>(-1) && SuspendThread(hThread) != static_cast<DWORD>(-1);
}

bool EndThread(HANDLE hThread)
{
    return TerminateThread(hThread, 0) && WaitForSingleObject(hThread, 5000) == WAIT_OBJECT_0;
}

// Another tool suspended every other thread, twice, after the command.
void StartWithOthersSuspended(const char (&name)[9])
{
    StartCommand(name);
    Sleep(THREADS_START_MS);
    Check(ForEachOtherThread(SuspendTwice) >= PLUGIN_THREADS, "every other thread suspended twice");
}

void SurviveOthersSuspended()
{
    StartWithOthersSuspended("suspend\0");
    CrashUnknown();
}

// The faulting thread has too little stack left to show the box itself: only the report thread,
// resumed, can.
void SurviveSuspendedShortStack()
{
    StartWithOthersSuspended("deep\0\0\0\0");
    CrashWithStackLeftNow(16 * 1024);
}

void SurviveOthersEnded()
{
    StartCommand("ended\0\0\0");
    Sleep(THREADS_START_MS);
    Check(ForEachOtherThread(EndThread) >= PLUGIN_THREADS, "every other thread ended");
    CrashUnknown();
}

// CrashUnknown's fault, made by hand for a raise through the top-level filter.
void MakeUnknownFault(EXCEPTION_RECORD& record, CONTEXT& context)
{
    static const uint8_t WRITE_TO_NULL[] = { 0xC6, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00 };
    WriteCode(0x00401234, WRITE_TO_NULL, sizeof WRITE_TO_NULL);
    record = {};
    record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    record.ExceptionAddress = &At<uint8_t>(0x00401234);
    record.NumberParameters = 2;
    record.ExceptionInformation[0] = 1;
    record.ExceptionInformation[1] = 0;
    SetRaisedContext(context, { 0x00401234, 0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555, 0x66666666,
                                0x00EFFF00, 0x00EFFEF0, EFLAGS_PLAIN });
}

// A real fault inside a DLL's entry is caught by the loader: this one is raised by hand.
void RaiseThroughTopLevel()
{
    static EXCEPTION_RECORD record;
    static CONTEXT context;
    MakeUnknownFault(record, context);
    EXCEPTION_POINTERS pointers = { &record, &context };
    UnhandledExceptionFilter(&pointers);
    printf("FAIL the top-level filter returned during ExitProcess\n");
    TerminateProcess(GetCurrentProcess(), 0);
}

// The first nReadable bytes of an object, placed so that the rest of it lies on a page made
// unreadable: what a filter gets from a caller whose record or context is cut short.
template <typename T>
T* CutShort(const T& whole, size_t nReadable)
{
    constexpr size_t PAGE_BYTES = 4096;
    auto* pbPages = static_cast<uint8_t*>(VirtualAlloc(nullptr, 2 * PAGE_BYTES, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (pbPages == nullptr)
        SetupFailed("allocate the pages of a cut-short copy");
    uint8_t* pbCopy = pbPages + PAGE_BYTES - nReadable;
    memcpy(pbCopy, &whole, nReadable);
    DWORD dwOld;
    if (!VirtualProtect(pbPages + PAGE_BYTES, PAGE_BYTES, PAGE_NOACCESS, &dwOld))
        SetupFailed("make the rest of a cut-short copy unreadable");
    return reinterpret_cast<T*>(pbCopy);
}

void RaiseThroughTopLevelWith(EXCEPTION_RECORD* pRecord, CONTEXT* pContext)
{
    EXCEPTION_POINTERS pointers = { pRecord, pContext };
    NoteCrashTime();
    UnhandledExceptionFilter(&pointers);
    printf("FAIL the top-level filter returned\n");
}

// The exception record handed to the top-level filter ends at its address: its parameters lie on a
// page that is no longer readable, and the section's read of them faults, after the report is in the
// file. An illegal instruction, since the platform's own filter reads an access violation's
// parameters.
void SurviveSectionFault()
{
    StartCommand("section\0");
    static EXCEPTION_RECORD record;
    static CONTEXT context;
    MakeUnknownFault(record, context);
    record.ExceptionCode = EXCEPTION_ILLEGAL_INSTRUCTION;
    RaiseThroughTopLevelWith(CutShort(record, offsetof(EXCEPTION_RECORD, NumberParameters)), &context);
}

// The context handed to the top-level filter claims the extended registers, but they lie on a page
// that is no longer readable, as in a shorter context of an older caller: the report, the section
// without MXCSR, the box and the end come as always.
void SurviveShortContext()
{
    StartCommand("context\0");
    static EXCEPTION_RECORD record;
    static CONTEXT context;
    MakeUnknownFault(record, context);
    context.ContextFlags = CONTEXT_FULL | CONTEXT_EXTENDED_REGISTERS;
    RaiseThroughTopLevelWith(&record, CutShort(context, offsetof(CONTEXT, ExtendedRegisters)));
}

// The first DLL's detach that calls here raises the crash; a later one's prints, which none may:
// the crash ends the process before another DLL's detach runs.
void CrashInExitDetach()
{
    static bool s_bCrashed;
    if (s_bCrashed) {
        printf("FAIL a DLL's detach ran after the crash in another's\n");
        return;
    }
    s_bCrashed = true;
    NoteCrashTime();
    RaiseThroughTopLevel();
}

// The other DLL's detach raises the crash while ExitProcess runs: every other thread has ended, and
// this one holds the loader lock. A copy of it, loaded before it and so detached after it, would
// print.
void SurviveExitDetach()
{
    StartCommand("detach\0\0");
    Sleep(THREADS_START_MS);
    SetFunctionVariable(DETACH_VARIABLE, CrashInExitDetach);
    if (!CopyFileA(BesideThisProgram(OTHER_DLL).c_str(), DETACHED_LATER_DLL, FALSE) ||
        LoadLibraryA(DETACHED_LATER_DLL) == nullptr)
        SetupFailed("load a copy of the other DLL");
    LoadOtherDll();
    ExitProcess(0);
}

void LoadPluginAndBlock()
{
    LoadPlugin();
    BlockInEntry();
}

DWORD WINAPI LoadPluginInEntry(LPVOID)
{
    CallFromOtherDllsEntry(LoadPluginAndBlock);
    return 0;
}

// The plugin loads inside another DLL's entry, which then blocks with the loader lock held: the
// plugin's threads never start, and the faulting thread reports itself.
void SurviveThreadsNotStarted()
{
    HoldLockInOtherThread(LoadPluginInEntry);
    SetThread(THREAD_INTRO, "nostart\0");
    RunCommand(THREAD_INTRO, 0x0001);
    NoteCrashTime();
    CrashUnknown();
}

// ---- Another module's top-level filter ----

// Another module makes its filter the top-level one through szSetter after the plugin loaded; the
// plugin takes the filter back before the crash.
void CrashAfterOtherFilter(const char* szSetter, const char (&name)[9])
{
    LoadPlugin();
    reinterpret_cast<void (*)()>(reinterpret_cast<void*>(GetProcAddress(LoadOtherDll(), szSetter)))();
    Sleep(RECLAIM_WAIT_MS);
    CheckFilterIsPlugin();
    SetThread(THREAD_INTRO, name);
    RunCommand(THREAD_INTRO, 0x0001);
    CrashUnknown();
}

void FilterOtherAfter()
{
    CrashAfterOtherFilter("OtherSetFilter", "other\0\0\0");
}

void FilterOtherCallsReplaced()
{
    CrashAfterOtherFilter("OtherSetChainingFilter", "chain\0\0\0");
}

// That filter raises a heap corruption of its own and catches it: the plugin, whose report ran
// before, must not take it.
void FilterOtherCatchesCorruption()
{
    CrashAfterOtherFilter("OtherSetCatchingFilter", "catch\0\0\0");
}

void FilterLockedBefore()
{
    auto pLock = reinterpret_cast<BOOL (*)()>(reinterpret_cast<void*>(GetProcAddress(LoadOtherDll(), "OtherLockFilter")));
    Check(pLock != nullptr && pLock(), "another module locked the top-level filter");
    StartCommand("locked\0\0");
    Sleep(RECLAIM_WAIT_MS);
    NoteCrashTime();
    CrashUnknown();
}

const DoubleCase CASES[] = {
    { "survive.heap_lock", SurviveHeapLock },
    { "survive.free_list", SurviveFreeList },
    { "survive.stack_4k", SurviveStack4 },
    { "survive.stack_8k", SurviveStack8 },
    { "survive.stack_16k", SurviveStack16 },
    { "survive.stack_32k", SurviveStack32 },
    { "survive.loader_lock", SurviveLoaderLock },
    { "survive.loader_lock_released", SurviveLoaderLockReleased },
    { "survive.hung_window_own", SurviveHungWindowOwn },
    { "survive.crash_in_window_proc", SurviveCrashInWindowProc },
    { "survive.ok_at_once", DeliveryPlainCrash },
    { "survive.ok_after_deadline", DeliveryPlainCrash },
    { "survive.hung_window_elsewhere", SurviveHungWindowElsewhere },
    { "survive.file_held_open", DeliveryPlainCrash },
    { "survive.no_file_anywhere", DeliveryPlainCrash },
    { "survive.many_modules", SurviveManyModules },
    { "survive.two_at_once", SurviveTwoAtOnce },
    { "survive.msvc_throw", SurviveMsvcThrow },
    { "survive.threads_not_started", SurviveThreadsNotStarted },
    { "survive.heap_corruption", SurviveHeapCorruption },
    { "survive.stack_cookie", SurviveStackCookie },
    { "survive.others_suspended", SurviveOthersSuspended },
    { "survive.suspended_short_stack", SurviveSuspendedShortStack },
    { "survive.loader_loop", SurviveLoaderLoop },
    { "survive.folder_moved", SurviveFolderMoved },
    { "survive.folder_long", SurviveFolderLong },
    { "survive.others_ended", SurviveOthersEnded },
    { "survive.exit_detach", SurviveExitDetach },
    { "survive.section_fault", SurviveSectionFault },
    { "survive.short_context", SurviveShortContext },
    { "filter.other_after", FilterOtherAfter },
    { "filter.other_calls_replaced", FilterOtherCallsReplaced },
    { "filter.other_catches_corruption", FilterOtherCatchesCorruption },
    { "filter.locked_before", FilterLockedBefore },
};

DWORD WINAPI EndWithParent(LPVOID pParent)
{
    WaitForSingleObject(pParent, INFINITE);
    ExitProcess(0);
}

} // namespace

std::span<const DoubleCase> CrashPathCases()
{
    return CASES;
}

int RunHungWindow(const char* szParentId)
{
    const DWORD dwParent = strtoul(szParentId, nullptr, 10);
    HANDLE hParent = OpenProcess(SYNCHRONIZE, FALSE, dwParent);
    HANDLE hOpen = OpenEventA(EVENT_MODIFY_STATE, FALSE, (HUNG_WINDOW_EVENT + std::to_string(dwParent)).c_str());
    HWND hWnd = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                                nullptr);
    if (hParent == nullptr || hOpen == nullptr || hWnd == nullptr)
        return EXIT_SETUP_FAILED;
    CloseHandle(CreateThread(nullptr, 0, EndWithParent, hParent, 0, nullptr));
    SetEvent(hOpen);
    Sleep(INFINITE);
    return 0;
}
