#include "CrashPathCases.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "HostCases.h"
#include "HostSteps.h"

namespace {

constexpr const char* OTHER_DLL = "scmcrash_other_dll.dll";
constexpr const char* ENTRY_VARIABLE = "SCMCRASH_E2E_ENTRY";     // read by the other DLL's entry
constexpr const char* HUNG_WINDOW_EVENT = "scmcrash-hung-window-";
constexpr uint32_t SHORT_STACK_ESP = 0x00EFF000;   // on a page boundary: what is left below is exact
constexpr uint32_t SECOND_CRASH_ESP = 0x00D7FEF0;  // the second crasher's, far below the first's
constexpr uint32_t SECOND_CRASH_EBP = 0x00D7FF00;
constexpr DWORD MSVC_EXCEPTION = 0xE06D7363;
constexpr ULONG_PTR MSVC_MAGIC = 0x19930520;
constexpr int MANY_MODULES = 300;
constexpr DWORD RECLAIM_WAIT_MS = 1500;            // more than the plugin's second between its checks
constexpr DWORD THREADS_START_MS = 500;            // for the plugin's threads to start after its load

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

// The other DLL's entry calls pFunction when it loads.
void CallFromOtherDllsEntry(void (*pFunction)())
{
    char szAddress[16];
    snprintf(szAddress, sizeof szAddress, "%X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(pFunction)));
    SetEnvironmentVariableA(ENTRY_VARIABLE, szAddress);
    LoadOtherDll();
}

// The moment of the crash as a file time, for the driver's check that the process ended in time
// after it.
void NoteCrashTime()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    FILE* pFile = fopen("crash-time.txt", "w");
    if (pFile == nullptr)
        SetupFailed("write crash-time.txt");
    fprintf(pFile, "%llu\n", (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
    fclose(pFile);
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

void SurviveHeapLock()
{
    StartCommand("heaplock");
    NoteCrashTime();
    HoldLockInOtherThread(HoldHeapLock);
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
    void* pBlock = malloc(512);
    void* pKeep = malloc(512);   // keeps the freed block from merging with the heap's free end
    // The write after the free is the point; the compiler must not see it as one.
    volatile uintptr_t nFreed = reinterpret_cast<uintptr_t>(pBlock);
    free(pBlock);
    memset(reinterpret_cast<void*>(nFreed), 0x5A, 16);
    Check(pKeep != nullptr && !HeapValidate(reinterpret_cast<HANDLE>(_get_heap_handle()), 0, nullptr),
          "the C runtime's free list is scribbled");
    CrashUnknown();
}

// Only nLeft bytes of the crash stack below ESP can be touched; the crash is CrashUnknown's with
// ESP on a page boundary.
void CrashWithStackLeft(uint32_t nLeft)
{
    StartCommand("deep\0\0\0\0");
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

void FilterOtherAfter()
{
    LoadPlugin();
    reinterpret_cast<void (*)()>(reinterpret_cast<void*>(GetProcAddress(LoadOtherDll(), "OtherSetFilter")))();
    Sleep(RECLAIM_WAIT_MS);
    CheckFilterIsPlugin();
    SetThread(THREAD_INTRO, "other\0\0\0");
    RunCommand(THREAD_INTRO, 0x0001);
    CrashUnknown();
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
    { "survive.hung_window_elsewhere", SurviveHungWindowElsewhere },
    { "survive.file_held_open", DeliveryPlainCrash },
    { "survive.no_file_anywhere", DeliveryPlainCrash },
    { "survive.many_modules", SurviveManyModules },
    { "survive.two_at_once", SurviveTwoAtOnce },
    { "survive.msvc_throw", SurviveMsvcThrow },
    { "survive.threads_not_started", SurviveThreadsNotStarted },
    { "filter.other_after", FilterOtherAfter },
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
