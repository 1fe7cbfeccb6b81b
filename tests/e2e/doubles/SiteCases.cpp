// The host double's cases of the script site shared with another mod (ModDll.cpp): the mod hooks
// the site before the plugin loads or a second after, in a form the plugin chains with or in one it
// does not know, while a second thread runs commands through the site. The driver's rows of the
// same names (driver/SiteRows.cpp) hold the report and the section's lines.
#include "SiteCases.h"

#include <cstdio>

#include "HostSteps.h"

namespace {

constexpr uint32_t THREAD_RUNNER_CODE = SCRIPT_CODE + (THREAD_OTHER - THREAD_INTRO);   // SetThread's instruction
constexpr DWORD TAKE_BACK_MS = 1000;    // the plugin takes the site back within this
constexpr DWORD POLL_MS = 1;
constexpr int STRESS_REPATCHES = 10;
constexpr DWORD KEEPER_CHECKS_MS = 1200;   // more than two of the keeper's checks, twice a second
constexpr DWORD PUT_BACK_WAIT_MS = 4000;   // eight checks: a "since" taken at a later one than the
                                           // first after the change lies seconds after it

// What the mod's functions saw (ModDll.cpp's Counts).
struct ModCounts {
    volatile LONG nCalls;
    volatile LONG nWrong;   // a record outside the thread area, or a return address not the site + 7
    volatile uint32_t dwLastThread;
};

struct Mod {
    uint32_t dwBase;
    uint32_t dwSize;
    void (*pHookSite)();
    void (*pHookUnknown)();
    void (*pCrashNext)();
    const ModCounts* pCounts;
};

Mod LoadMod()
{
    HMODULE hMod = LoadBesideThis("scmcrash_mod_dll.dll");
    auto Function = [hMod](const char* szName) {
        FARPROC pFunction = hMod != nullptr ? GetProcAddress(hMod, szName) : nullptr;
        if (pFunction == nullptr)
            SetupFailed("load the mod DLL");
        return reinterpret_cast<void*>(pFunction);
    };
    Mod mod;
    mod.dwBase = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hMod));
    mod.pHookSite = reinterpret_cast<void (*)()>(Function("ModHookSite"));
    mod.pHookUnknown = reinterpret_cast<void (*)()>(Function("ModHookUnknown"));
    mod.pCrashNext = reinterpret_cast<void (*)()>(Function("ModCrashNext"));
    mod.pCounts = reinterpret_cast<const ModCounts* (*)()>(Function("ModCounts"))();
    mod.dwSize = NtHeaders(hMod).OptionalHeader.SizeOfImage;
    printf("PASS mod DLL loaded\n");
    return mod;
}

// Where the call after `mov ecx, esi` at the site leads; 0 when the site holds no such call.
uint32_t SiteCallTarget()
{
    if (memcmp(&At<uint8_t>(SCRIPT_COMMAND_SITE), "\x8B\xCE\xE8", 3) != 0)
        return 0;
    return SCRIPT_COMMAND_SITE + 7 + At<uint32_t>(SCRIPT_COMMAND_SITE + 3);
}

bool InMod(const Mod& mod, uint32_t dwAddress)
{
    return dwAddress - mod.dwBase < mod.dwSize;
}

// Whether the plugin has aimed the mod's call into itself within TAKE_BACK_MS.
bool TakenBackInTime()
{
    for (DWORD dwStart = GetTickCount(); GetTickCount() - dwStart < TAKE_BACK_MS; Sleep(POLL_MS))
        if (InPlugin(SiteCallTarget()))
            return true;
    return false;
}

// A second thread that runs commands of the record at THREAD_OTHER through the site until told to
// stop, counting them; the counter and the mod's calls when it started.
struct Runner {
    volatile LONG bStop;
    volatile LONG nCommands;
    HANDLE hThread;
    uint16_t wCounterBefore;
    LONG nCallsBefore;
};
Runner g_runner;

DWORD WINAPI RunCommands(LPVOID)
{
    while (!g_runner.bStop) {
        RunAtSiteQuietly(SCRIPT_COMMAND_SITE, THREAD_OTHER);
        InterlockedIncrement(&g_runner.nCommands);
    }
    return 0;
}

void StartRunner(const Mod& mod)
{
    g_runner.wCounterBefore = At<uint16_t>(COMMAND_COUNTER);
    g_runner.nCallsBefore = mod.pCounts->nCalls;
    SetThread(THREAD_OTHER, "runner\0\0");
    At<uint16_t>(THREAD_RUNNER_CODE) = 0x0001;
    g_runner.hThread = CreateThread(nullptr, 0, RunCommands, nullptr, 0, nullptr);
    if (g_runner.hThread == nullptr)
        SetupFailed("start a thread that runs commands");
    Sleep(50);
}

LONG StopRunner()
{
    g_runner.bStop = 1;
    WaitForSingleObject(g_runner.hThread, INFINITE);
    CloseHandle(g_runner.hThread);
    return g_runner.nCommands;
}

// The runner's commands: the counter advanced once per command, and, when every command ran the
// mod, the mod saw each one.
void CheckRunnerCommands(const Mod& mod, bool bAllThroughMod)
{
    const LONG nCommands = StopRunner();
    const uint16_t wCounterBefore = g_runner.wCounterBefore;
    const LONG nCalls = mod.pCounts->nCalls - g_runner.nCallsBefore;
    Check(nCommands > 0 && At<uint16_t>(COMMAND_COUNTER) == static_cast<uint16_t>(wCounterBefore + nCommands),
          "a second thread's commands advanced the counter once each",
          std::to_string(nCommands) + " commands, counter " + Hex(wCounterBefore, 4) + " -> " +
              Hex(At<uint16_t>(COMMAND_COUNTER), 4));
    Check(bAllThroughMod ? nCalls == nCommands : nCalls > 0 && nCalls <= nCommands,
          bAllThroughMod ? "the mod's function ran once per command" : "the mod's function ran for the commands after its hook",
          std::to_string(nCalls) + " calls, " + std::to_string(nCommands) + " commands");
    Check(mod.pCounts->nWrong == 0, "the mod's function got the thread's record in ECX and the site + 7 to return to",
          std::to_string(mod.pCounts->nWrong) + " wrong calls");
}

// Three commands of 'intro' through the chained site, each seen by the mod with that record, then
// a fourth whose call of the mod faults inside the mod's function.
[[noreturn]] void CommandsThenCrashInMod(const Mod& mod)
{
    Check(InPlugin(SiteCallTarget()), "site holds the mod's mov ecx, esi; call, aimed into the plugin",
          BytesAt(SCRIPT_COMMAND_SITE, 7));
    SetCounter(0);
    SetThread(THREAD_INTRO, "intro\0\0\0");
    const LONG nBefore = mod.pCounts->nCalls;
    for (uint16_t wOpcode : { 0x0101, 0x0102, 0x0103 })
        RunCommand(THREAD_INTRO, wOpcode);
    Check(mod.pCounts->nCalls == nBefore + 3 && mod.pCounts->dwLastThread == THREAD_INTRO,
          "the mod's function ran for each of them with the thread's record");
    SetSlots(4, 105, Bits(2488.5f), Bits(-1666.75f), Bits(13.25f));
    NoteRaisedContext(EXCEPTION_ACCESS_VIOLATION);
    PrepareDumpChecks();
    mod.pCrashNext();
    RunCommand(THREAD_INTRO, 0x009A);
    SetupFailed("fault in the mod's function");
}

// The mod's second hook, written from the plugin's call that holds the first of the other threads:
// after the keeper has read the site, before any thread is held.
void (*g_pHookAgain)();
volatile LONG g_bHookedAgain;
uint8_t g_abHookedAgain[7];

DWORD WINAPI HookAgainThenSuspend(HANDLE hThread)
{
    if (InterlockedExchange(&g_bHookedAgain, 1) == 0) {
        g_pHookAgain();
        memcpy(g_abHookedAgain, &At<uint8_t>(SCRIPT_COMMAND_SITE), sizeof g_abHookedAgain);
    }
    return SuspendThread(hThread);
}

DWORD WINAPI ReturnAtOnce(LPVOID)
{
    return 0;
}

// The milliseconds since this process started, as this program counts them, to site-time.txt.
void NoteSiteTime()
{
    FILETIME ftCreation, ftExit, ftKernel, ftUser, ftNow;
    if (!GetProcessTimes(GetCurrentProcess(), &ftCreation, &ftExit, &ftKernel, &ftUser))
        SetupFailed("read this process's start time");
    GetSystemTimeAsFileTime(&ftNow);
    const ULARGE_INTEGER creation = { { ftCreation.dwLowDateTime, ftCreation.dwHighDateTime } };
    const ULARGE_INTEGER now = { { ftNow.dwLowDateTime, ftNow.dwHighDateTime } };
    FILE* pFile = fopen("site-time.txt", "w");
    if (pFile == nullptr)
        SetupFailed("write site-time.txt");
    fprintf(pFile, "%llu\n", (now.QuadPart - creation.QuadPart) / 10000);
    fclose(pFile);
}

} // namespace

// The mod hooked the site when the game started, before the plugin loaded; a thread runs commands
// through the site meanwhile.
void SiteModBefore()
{
    const Mod mod = LoadMod();
    mod.pHookSite();
    Check(InMod(mod, SiteCallTarget()), "site holds the mod's mov ecx, esi; call into the mod before the plugin loads",
          BytesAt(SCRIPT_COMMAND_SITE, 7));
    StartRunner(mod);
    LoadPlugin();
    Sleep(200);
    CheckRunnerCommands(mod, true);
    CommandsThenCrashInMod(mod);
}

// The mod hooks the site a second after the plugin loaded, while a thread runs commands.
void SiteModAfter()
{
    LoadPlugin();
    const Mod mod = LoadMod();
    StartRunner(mod);
    Sleep(1000);
    mod.pHookSite();
    Check(TakenBackInTime(), "the plugin took the site back within a second, aimed into the plugin",
          BytesAt(SCRIPT_COMMAND_SITE, 7));
    Sleep(200);
    CheckRunnerCommands(mod, false);
    CommandsThenCrashInMod(mod);
}

// A form the plugin does not chain with: `mov edx, esi; call`. It stays, the mod's function runs,
// and the plugin's hook does not.
void SiteUnknownForm()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "before\0\0");
    RunCommand(THREAD_INTRO, 0x0001);
    const Mod mod = LoadMod();
    mod.pHookUnknown();
    uint8_t abMod[7];
    memcpy(abMod, &At<uint8_t>(SCRIPT_COMMAND_SITE), sizeof abMod);
    Check(memcmp(abMod, "\x8B\xD6\xE8", 3) == 0, "site holds the mod's mov edx, esi; call", BytesAt(SCRIPT_COMMAND_SITE, 7));
    Sleep(1200);
    CheckSiteHolds(abMod, "the mod's mov edx, esi; call");
    SetThread(THREAD_INTRO, "after\0\0\0");
    RunCommand(THREAD_INTRO, 0x0002);
    Check(mod.pCounts->nCalls == 1 && mod.pCounts->dwLastThread == THREAD_INTRO && mod.pCounts->nWrong == 0,
          "the mod's function ran once, with the thread's record in EDX");
    PrepareDumpChecks();
    CrashUnknown();
}

// The mod writes its hook again and again while a thread runs commands through the site in a tight
// loop; each time the plugin takes the site back, and nothing faults.
void SiteStress()
{
    LoadPlugin();
    const Mod mod = LoadMod();
    StartRunner(mod);
    int nTakenBack = 0;
    for (int i = 0; i < STRESS_REPATCHES; ++i) {
        mod.pHookSite();
        nTakenBack += TakenBackInTime() ? 1 : 0;
    }
    Check(nTakenBack == STRESS_REPATCHES,
          "the plugin took the site back within a second after each of " + std::to_string(STRESS_REPATCHES) + " hooks",
          std::to_string(nTakenBack) + " taken back");
    CheckRunnerCommands(mod, false);
}

// The mod hooks the site, and hooks it again in a form the plugin does not chain with just as the
// keeper, about to chain the first hook, begins to hold the game's threads: the second hook stays.
void SiteHookedAgainWhileHeld()
{
    LoadPlugin();
    const Mod mod = LoadMod();
    g_pHookAgain = mod.pHookUnknown;
    if (!ReplacePluginImport("KERNEL32.dll", "SuspendThread", reinterpret_cast<const void*>(&HookAgainThenSuspend)))
        SetupFailed("replace the plugin's import of SuspendThread");
    mod.pHookSite();
    Sleep(KEEPER_CHECKS_MS);
    Check(g_bHookedAgain != 0 && memcmp(g_abHookedAgain, "\x8B\xD6\xE8", 3) == 0,
          "the mod hooked the site again with mov edx, esi; call as the plugin began to hold the threads",
          BytesAt(SCRIPT_COMMAND_SITE, 7));
    CheckSiteHolds(g_abHookedAgain, "the mod's mov edx, esi; call");
}

// A thread of the game stopped inside the seven bytes, as the system may stop one there: the plugin
// must not write them until it has left.
void SiteThreadParkedInside()
{
    LoadPlugin();
    const Mod mod = LoadMod();
    HANDLE hParked = CreateThread(nullptr, 0, ReturnAtOnce, nullptr, CREATE_SUSPENDED, nullptr);
    CONTEXT start = {};
    start.ContextFlags = CONTEXT_CONTROL;
    if (hParked == nullptr || !GetThreadContext(hParked, &start))
        SetupFailed("start a thread to park");
    CONTEXT parked = start;
    parked.Eip = SCRIPT_COMMAND_SITE + 2;   // at the call after mov ecx, esi
    if (!SetThreadContext(hParked, &parked))
        SetupFailed("park a thread inside the seven bytes");
    mod.pHookSite();
    Sleep(KEEPER_CHECKS_MS);
    Check(InMod(mod, SiteCallTarget()), "the plugin left the mod's hook alone while a thread was inside it",
          BytesAt(SCRIPT_COMMAND_SITE, 7));
    if (!SetThreadContext(hParked, &start) || ResumeThread(hParked) == static_cast<DWORD>(-1) ||
        WaitForSingleObject(hParked, 5000) != WAIT_OBJECT_0)
        SetupFailed("let the parked thread leave");
    CloseHandle(hParked);
    Check(TakenBackInTime(), "the plugin took the site back once the thread had left, aimed into the plugin",
          BytesAt(SCRIPT_COMMAND_SITE, 7));
}

// Another mod puts the game's bytes back over the plugin's hook: they stay, and the section says
// since when the hook has not run.
void SitePutBack()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "before\0\0");
    RunCommand(THREAD_INTRO, 0x0001);
    NoteSiteTime();
    RestoreOriginalSite();
    Sleep(PUT_BACK_WAIT_MS);
    CheckSiteHolds(ORIGINAL_SITE_BYTES, "the game's bytes put back");
    CrashUnknown();
}
