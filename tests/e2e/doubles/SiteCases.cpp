// The host double's cases of the script site shared with another mod (ModDll.cpp): the mod hooks
// the site before the plugin loads or a second after, in a form the plugin chains with or in one it
// does not know, while a second thread runs commands through the site. The driver's rows of the
// same names (driver/SiteRows.cpp) hold the report and the section's lines.
#include "SiteCases.h"

#include <cstdio>
#include <initializer_list>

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
    int (*pHookTrampoline)();
    void (*pPutBackSite)();
    void (*pReplaceProcess)();
    const ModCounts* pCounts;
};

Mod LoadMod(const char* szFile = "scmcrash_mod_dll.dll")
{
    HMODULE hMod = LoadBesideThis(szFile);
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
    mod.pHookTrampoline = reinterpret_cast<int (*)()>(Function("ModHookTrampoline"));
    mod.pPutBackSite = reinterpret_cast<void (*)()>(Function("ModPutBackSite"));
    mod.pReplaceProcess = reinterpret_cast<void (*)()>(Function("ModReplaceProcess"));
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

// Where a jump at the site's first byte leads; 0 when the site starts with none.
uint32_t SiteJumpTarget()
{
    if (At<uint8_t>(SCRIPT_COMMAND_SITE) != 0xE9)
        return 0;
    return SCRIPT_COMMAND_SITE + 5 + At<uint32_t>(SCRIPT_COMMAND_SITE + 1);
}

bool InMod(const Mod& mod, uint32_t dwAddress)
{
    return dwAddress - mod.dwBase < mod.dwSize;
}

// Whether the plugin has aimed the mod's call (or jump) into itself within TAKE_BACK_MS.
bool TakenBackInTime(uint32_t (*pTarget)() = SiteCallTarget)
{
    for (DWORD dwStart = GetTickCount(); GetTickCount() - dwStart < TAKE_BACK_MS; Sleep(POLL_MS))
        if (InPlugin(pTarget()))
            return true;
    return false;
}

// A second thread that runs commands of the record at THREAD_OTHER through the site (or the routine
// at dwEntry that runs a thread's commands) until told to stop, counting them; the counter and the
// mod's calls when it started.
struct Runner {
    volatile LONG bStop;
    volatile LONG nCommands;
    HANDLE hThread;
    uint32_t dwEntry;
    uint16_t wCounterBefore;
    LONG nCallsBefore;
};
Runner g_runner;

DWORD WINAPI RunCommands(LPVOID)
{
    while (!g_runner.bStop) {
        RunAtSiteQuietly(g_runner.dwEntry, THREAD_OTHER);
        InterlockedIncrement(&g_runner.nCommands);
    }
    return 0;
}

void StartRunner(const Mod& mod, uint32_t dwEntry = SCRIPT_COMMAND_SITE)
{
    g_runner.bStop = 0;
    g_runner.nCommands = 0;
    g_runner.dwEntry = dwEntry;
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
// mod, the mod saw each one; szRecord says how the mod's code was given the record.
void CheckRunnerCommands(const Mod& mod, bool bAllThroughMod,
                         const char* szRecord = "got the thread's record in ECX and the site + 7 to return to")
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
    Check(mod.pCounts->nWrong == 0, std::string("the mod's function ") + szRecord,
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
    NoteNumberIn("site-time.txt", (now.QuadPart - creation.QuadPart) / 10000);
}

// Three commands of 'intro', each run once by every one of the mods with the thread's record, then
// an access violation.
[[noreturn]] void IntroCommandsThenCrash(std::initializer_list<const Mod*> mods)
{
    SetCounter(0);
    SetThread(THREAD_INTRO, "intro\0\0\0");
    LONG anBefore[2] = {};
    size_t nMod = 0;
    for (const Mod* pMod : mods)
        anBefore[nMod++] = pMod->pCounts->nCalls;
    for (uint16_t wOpcode : { 0x0101, 0x0102, 0x0103 })
        RunCommand(THREAD_INTRO, wOpcode);
    nMod = 0;
    for (const Mod* pMod : mods) {
        const LONG nCalls = pMod->pCounts->nCalls - anBefore[nMod++];
        Check(nCalls == 3 && pMod->pCounts->dwLastThread == THREAD_INTRO && pMod->pCounts->nWrong == 0,
              "the mod's code ran once for each of them with the thread's record", std::to_string(nCalls) + " calls");
    }
    PrepareDumpChecks();
    CrashUnknown();
}

// The mod's jump at the site leads into it; szWhat says over what.
void CheckModJump(const Mod& mod, const char* szWhat)
{
    Check(InMod(mod, SiteJumpTarget()), std::string("site holds the mod's jmp into the mod, ") + szWhat,
          BytesAt(SCRIPT_COMMAND_SITE, 7));
}

constexpr const char* IN_ESI = "got the thread's record in ESI";

// The mod hooks the site as hooking libraries do while the runner runs, over what szOver names, and
// the plugin leaves its jump as it is.
void HookOverAndLeft(const Mod& mod, const char* szMoved, const char* szOver)
{
    Sleep(100);
    Check(mod.pHookTrampoline() != 0, std::string("the ") + szMoved + " and jumps to its code in its place");
    CheckModJump(mod, szOver);
    uint8_t abMod[7];
    memcpy(abMod, &At<uint8_t>(SCRIPT_COMMAND_SITE), sizeof abMod);
    Sleep(KEEPER_CHECKS_MS);
    CheckSiteHolds(abMod, "the mod's jmp");
}

// A mod puts the game's bytes back over the plugin's hook: they stay, and the command after it is
// not recorded. bThenHook: the mod then hooks the game's bytes as hooking libraries do, which the
// plugin chains: the commands after that are recorded again. Else the crash comes seconds after the
// put back, and site-time.txt tells when it was.
void PutBack(bool bThenHook)
{
    LoadPlugin();
    const Mod mod = LoadMod();
    SetThread(THREAD_INTRO, "before\0\0");
    RunCommand(THREAD_INTRO, 0x0001);
    NoteSiteTime();
    mod.pPutBackSite();
    Sleep(bThenHook ? KEEPER_CHECKS_MS : PUT_BACK_WAIT_MS);
    CheckSiteHolds(ORIGINAL_SITE_BYTES, "the game's bytes, put back by the mod");
    SetThread(THREAD_INTRO, "gap\0\0\0\0\0");
    RunCommand(THREAD_INTRO, 0x0002);
    if (!bThenHook) {
        PrepareDumpChecks();
        CrashUnknown();
    }
    Check(mod.pHookTrampoline() != 0, "the mod moved the game's increment and jumps to its code in its place");
    Check(TakenBackInTime(SiteJumpTarget), "the plugin took the site back within a second, aimed into the plugin",
          BytesAt(SCRIPT_COMMAND_SITE, 7));
    IntroCommandsThenCrash({ &mod });
}

} // namespace

// A hooking library's form, written before the plugin loads over the game's bytes: a jump over the
// first five, the last two left, and the increment moved to the mod's own memory. The plugin chains
// it while a thread runs commands.
void SiteTrampolineBefore()
{
    const Mod mod = LoadMod();
    Check(mod.pHookTrampoline() != 0 && At<uint16_t>(SCRIPT_COMMAND_SITE + 5) == 0x00A4,
          "the mod moved the game's increment and jumps to its code in its place");
    CheckModJump(mod, "then the game's last two bytes");
    StartRunner(mod);
    LoadPlugin();
    Sleep(200);
    Check(InPlugin(SiteJumpTarget()), "the plugin aimed the mod's jmp into itself", BytesAt(SCRIPT_COMMAND_SITE, 7));
    CheckRunnerCommands(mod, true, IN_ESI);
    IntroCommandsThenCrash({ &mod });
}

// The same form written over the plugin's own bytes: the mod's copy of them goes on into the
// plugin's hook, which the plugin leaves so: it records every command once.
void SiteTrampolineAfter()
{
    LoadPlugin();
    const Mod mod = LoadMod();
    StartRunner(mod);
    HookOverAndLeft(mod, "mod moved the plugin's mov eax", "then the plugin's call eax");
    CheckRunnerCommands(mod, false, IN_ESI);
    IntroCommandsThenCrash({ &mod });
}

// Two mods of that form: the first before the plugin loads, which chains it; the second over the
// chain later, which the plugin leaves: its copy of the chain's jump leads on to the first mod.
void SiteTrampolineTwo()
{
    const Mod first = LoadMod();
    Check(first.pHookTrampoline() != 0, "the mod moved the game's increment and jumps to its code in its place");
    LoadPlugin();
    Check(InPlugin(SiteJumpTarget()), "the plugin aimed the mod's jmp into itself", BytesAt(SCRIPT_COMMAND_SITE, 7));
    const Mod second = LoadMod("scmcrash_mod2_dll.dll");
    StartRunner(first);
    HookOverAndLeft(second, "second mod moved the chain's jmp", "the second mod's over the chain");
    CheckRunnerCommands(first, true, IN_ESI);
    const LONG nSecond = second.pCounts->nCalls;
    Check(nSecond > 0 && nSecond <= g_runner.nCommands && second.pCounts->nWrong == 0,
          "the second mod's code ran for the commands after its hook, with the thread's record",
          std::to_string(nSecond) + " calls, " + std::to_string(g_runner.nCommands) + " commands");
    IntroCommandsThenCrash({ &first, &second });
}

// A mod puts the game's bytes back: the section names since when the hook has not run.
void SitePutBack()
{
    PutBack(false);
}

// ... and then hooks them as hooking libraries do: chained, recorded again.
void SitePutBackThenTrampoline()
{
    PutBack(true);
}

// A mod replaces the routine that runs a thread's commands with a jump to its own loop, which runs
// each command through the routine that runs one command: the commands pass no site. The game's
// two routines stand in as far as the case needs them: the first calls the site, the second is the
// game's increment; each then returns.
void SiteProcessReplaced()
{
    uint8_t abProcess[6] = { 0xE8 };
    const uint32_t dwToSite = SCRIPT_COMMAND_SITE - (SCRIPT_PROCESS + 5);
    memcpy(&abProcess[1], &dwToSite, sizeof dwToSite);
    abProcess[5] = 0xC3;
    WriteCode(SCRIPT_PROCESS, abProcess, sizeof abProcess);
    uint8_t abOne[8];
    memcpy(abOne, ORIGINAL_SITE_BYTES, 7);
    abOne[7] = 0xC3;
    WriteCode(SCRIPT_ONE_COMMAND, abOne, sizeof abOne);
    LoadPlugin();
    const Mod mod = LoadMod();
    StartRunner(mod, SCRIPT_PROCESS);
    Sleep(100);
    mod.pReplaceProcess();
    Check(At<uint8_t>(SCRIPT_PROCESS) == 0xE9 && InMod(mod, SCRIPT_PROCESS + 5 + At<uint32_t>(SCRIPT_PROCESS + 1)),
          "the routine that runs a thread's commands starts with the mod's jmp into the mod", BytesAt(SCRIPT_PROCESS, 5));
    Sleep(200);
    CheckRunnerCommands(mod, false, IN_ESI);
    // The mod's loop runs commands while the plugin's keeper checks, and still at the crash.
    StartRunner(mod, SCRIPT_PROCESS);
    Sleep(KEEPER_CHECKS_MS);
    Check(mod.pCounts->nCalls > g_runner.nCallsBefore, "the mod's loop runs the second thread's commands");
    PrepareDumpChecks();
    CrashUnknown();
}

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
    Sleep(KEEPER_CHECKS_MS);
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
