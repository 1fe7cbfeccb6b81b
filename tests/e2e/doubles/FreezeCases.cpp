#include "FreezeCases.h"

#include <cstdio>
#include <initializer_list>

#include "HostSteps.h"

namespace {

// The game's loop and window, written out here as the game has them.
constexpr uint32_t FRAME_COUNTER   = 0x00B7CB4C;
constexpr uint32_t GAME_STATE      = 0x00C8D4C0;
constexpr uint32_t GAME_FOREGROUND = 0x008D621C;
constexpr uint32_t GAME_WINDOW     = 0x00C97C1C;
constexpr int32_t  IN_GAME = 9;
constexpr int32_t  FRONTEND = 7;
constexpr int32_t  LOADING = 8;
// The script engine's, as the script cases have them.
constexpr uint32_t MAIN_LOADED      = 0x00A444C4;
constexpr uint32_t MISSION_BLOCK    = 0x00A7A6A0;
constexpr uint32_t STREAMED_SCRIPTS = 0x00A47B60;
constexpr uint32_t THREAD_MAIN      = 0x00A8B430;   // record 0
constexpr uint32_t THREAD_GANG      = 0x00A8B7B0;   // record 4
constexpr uint32_t GANG_CODE        = 0x06300000;
constexpr uint32_t BASE = 0x10, INSTRUCTION = 0x14, EXTERNAL = 0xC7, MISSION = 0xDC;
// A game function that hangs: CStreaming::LoadAllRequestedModels, as `jmp $` then `ret`.
constexpr uint32_t HANG_FUNCTION = 0x0040EA10;
constexpr uint8_t HANG_BYTES[] = { 0xEB, 0xFE, 0xC3 };
constexpr uint8_t HANG_ENDS = 0x00;   // the jump's offset once the hang ends: on to the ret

constexpr DWORD PASS_MS = 16;            // a pass of the loop at 60 frames a second
constexpr DWORD BACKGROUND_PASS_MS = 100;
constexpr DWORD WARM_UP_MS = 1000;       // the game runs before it freezes
constexpr DWORD NEVER_MS = 30000;        // the cases that must never pass for a freeze
constexpr DWORD DEBUGGER_MS = 10000;
constexpr DWORD SHORT_HANG_MS = 3000;
constexpr DWORD LONG_HANG_MS = 12000;
constexpr DWORD AFTER_HANG_MS = 5000;
constexpr DWORD FIRST_OF_TWO_HANGS_MS = 9000;   // the box at about 5.5 s, No at once, 3.5 s more

constexpr uint32_t PEB_BEING_DEBUGGED = 0x02;

struct LoopCommand {
    uint32_t dwInstruction;
    uint16_t wOpcode;
};

LRESULT CALLBACK GameWindowProcedure(HWND hWindow, UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hWindow, nMessage, wParam, lParam);
}

void MakeWritable(uint32_t dwAddress, size_t nBytes)
{
    DWORD dwOld;
    if (!VirtualProtect(&At<uint8_t>(dwAddress), nBytes, PAGE_READWRITE, &dwOld))
        SetupFailed("make the game's loop data writable");
}

// The game's window on this thread, its handle where the game keeps it; the loop's data as the
// game has them when it runs in game.
void OpenGameWindow()
{
    for (uint32_t dwAddress : { FRAME_COUNTER, GAME_STATE, GAME_FOREGROUND, GAME_WINDOW })
        MakeWritable(dwAddress, 4);
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = GameWindowProcedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "ScmcrashGameWindow";
    if (RegisterClassA(&windowClass) == 0)
        SetupFailed("register the game's window class");
    const HWND hWindow = CreateWindowA("ScmcrashGameWindow", "GTA: San Andreas", WS_POPUP | WS_VISIBLE, 0, 0, 64, 48,
                                       nullptr, nullptr, windowClass.hInstance, nullptr);
    if (hWindow == nullptr)
        SetupFailed("open the game's window");
    At<uint32_t>(GAME_WINDOW) = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hWindow));
    At<uint32_t>(FRAME_COUNTER) = 0;
    At<int32_t>(GAME_STATE) = IN_GAME;
    At<uint8_t>(GAME_FOREGROUND) = 1;
}

// One command of the thread at dwInstruction, through the site, as the game runs it.
void Command(uint32_t dwThread, uint32_t dwInstruction, uint16_t wOpcode)
{
    At<uint32_t>(dwThread + INSTRUCTION) = dwInstruction;
    At<uint16_t>(dwInstruction) = wOpcode;
    RunAtSiteQuietly(SCRIPT_COMMAND_SITE, dwThread);
}

// Passes of the game's loop for dwMs: its messages once a pass, then, in the foreground, a frame
// and a command of main.scm's 'main', which waits after it; in the background only a sleep.
void RunGame(DWORD dwMs, int32_t nState)
{
    const DWORD dwStart = GetTickCount();
    while (GetTickCount() - dwStart < dwMs) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        At<int32_t>(GAME_STATE) = nState;
        if (At<uint8_t>(GAME_FOREGROUND) == 0) {
            Sleep(BACKGROUND_PASS_MS);
            continue;
        }
        ++At<uint32_t>(FRAME_COUNTER);
        if (nState == IN_GAME)
            Command(THREAD_MAIN, SCRIPT_CODE + 0x10, 0x0001);
        Sleep(PASS_MS);
    }
}

// The moment the game stops, as a file time, for the driver's measure of the time to the box.
void NoteFreezeStart()
{
    NoteTimeIn("freeze-start.txt");
}

// The game as it runs before anything stops: the plugin loaded, the window open, main.scm's 'main'.
void StartGame()
{
    LoadPlugin();
    At<uint32_t>(MAIN_LOADED) = 0x8000;
    SetThread(THREAD_MAIN, "main\0\0\0\0");
    OpenGameWindow();
    RunGame(WARM_UP_MS, IN_GAME);
}

// The thread's commands in a loop without a wait, for good: the player's answer ends the process.
[[noreturn]] void LoopWithoutWait(uint32_t dwThread, std::initializer_list<LoopCommand> commands)
{
    PrepareDumpChecks();
    NoteFreezeStart();
    for (;;)
        for (const LoopCommand& command : commands)
            Command(dwThread, command.dwInstruction, command.wOpcode);
}

void FreezeMissionLoop()
{
    StartGame();
    SetThread(THREAD_INTRO, "intro\0\0\0");
    At<uint32_t>(THREAD_INTRO + BASE) = MISSION_BLOCK;
    At<uint8_t>(THREAD_INTRO + MISSION) = 1;
    LoopWithoutWait(THREAD_INTRO,
                    { { MISSION_BLOCK + 0x431, 0x00D6 }, { MISSION_BLOCK + 0x435, 0x0038 }, { MISSION_BLOCK + 0x45C, 0x004D } });
}

void FreezeMainLoop()
{
    StartGame();
    LoopWithoutWait(THREAD_MAIN, { { SCRIPT_CODE + 0x1A2B, 0x00D6 }, { SCRIPT_CODE + 0x1A2F, 0x004D } });
}

// The streamed script 'gangs' of script.img, entry 3 of the table, its thread in record 4.
void FreezeStreamedLoop()
{
    StartGame();
    if (VirtualAlloc(&At<uint8_t>(GANG_CODE), 0x1000, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE) != &At<uint8_t>(GANG_CODE))
        SetupFailed("allocate the streamed script's code");
    const uint32_t dwEntry = STREAMED_SCRIPTS + 3 * 32;
    At<uint32_t>(dwEntry) = GANG_CODE;
    At<uint8_t>(dwEntry + 0x04) = 1;
    memcpy(&At<char>(dwEntry + 0x08), "gangs", 6);
    At<int32_t>(dwEntry + 0x1C) = 0x800;
    SetThread(THREAD_GANG, "gangs\0\0\0");
    At<uint32_t>(THREAD_GANG + BASE) = GANG_CODE;
    At<uint8_t>(THREAD_GANG + EXTERNAL) = 1;
    LoopWithoutWait(THREAD_GANG, { { GANG_CODE + 0x10, 0x0002 } });
}

uint32_t g_dwHangFunction;
DWORD g_dwHangMs;

DWORD WINAPI EndHang(LPVOID)
{
    Sleep(g_dwHangMs);
    WriteCode(g_dwHangFunction + 1, &HANG_ENDS, 1, PAGE_EXECUTE_READ);
    return 0;
}

// The main thread calls a function that spins where it starts; dwEndMs later, when not 0, another
// thread ends the spin, and the function returns.
void HangIn(uint32_t dwFunction, DWORD dwEndMs)
{
    WriteCode(dwFunction, HANG_BYTES, sizeof HANG_BYTES, PAGE_EXECUTE_READ);
    g_dwHangFunction = dwFunction;
    g_dwHangMs = dwEndMs;
    if (dwEndMs != 0) {
        const HANDLE hEnder = CreateThread(nullptr, 0, EndHang, nullptr, 0, nullptr);
        if (hEnder == nullptr)
            SetupFailed("start the thread that ends the hang");
        CloseHandle(hEnder);
    }
    NoteFreezeStart();
    reinterpret_cast<void (*)()>(static_cast<uintptr_t>(dwFunction))();
}

void FreezeHungInGame()
{
    StartGame();
    PrepareDumpChecks();
    HangIn(HANG_FUNCTION, 0);
}

// Ended from outside while the box is up: no dump, but the report.
void FreezeEndedFromOutside()
{
    StartGame();
    HangIn(HANG_FUNCTION, 0);
}

// No at the first box; the game stands on, moves, and hangs again, for good.
void FreezeNoThenAgain()
{
    StartGame();
    HangIn(HANG_FUNCTION, FIRST_OF_TWO_HANGS_MS);
    RunGame(WARM_UP_MS, IN_GAME);
    PrepareDumpChecks();
    HangIn(HANG_FUNCTION, 0);
}

// A mod's exported function that hangs: the crash DLL's.
void FreezeHungInMod()
{
    StartGame();
    const uint32_t dwFunction = LoadCrashDll();
    PrepareDumpChecks();
    HangIn(dwFunction, 0);
}

// Hung for 12 s, then the game runs on: the box comes and closes by itself, and nothing is written.
void FreezeEndsByItself()
{
    StartGame();
    HangIn(HANG_FUNCTION, LONG_HANG_MS);
    RunGame(AFTER_HANG_MS, IN_GAME);
}

struct ForeignWindow {
    DWORD dwThread;
    char szClass[32];
};

BOOL CALLBACK FindForeignWindow(HWND hWindow, LPARAM lParam)
{
    auto* pFound = reinterpret_cast<ForeignWindow*>(lParam);
    DWORD dwProcess = 0;
    const DWORD dwThread = GetWindowThreadProcessId(hWindow, &dwProcess);
    if (dwProcess != GetCurrentProcessId() || dwThread == GetCurrentThreadId())
        return TRUE;
    pFound->dwThread = dwThread;
    GetClassNameA(hWindow, pFound->szClass, sizeof pFound->szClass);
    return FALSE;
}

// The plugin's report thread makes a window to be ready for the box and destroys it: a window left
// on a thread that takes no messages would hang a program that sends one to every window.
void CheckOnlyGameThreadHasWindows()
{
    ForeignWindow found = {};
    EnumWindows(FindForeignWindow, reinterpret_cast<LPARAM>(&found));
    if (found.dwThread == 0)
        printf("PASS only the game's thread holds windows\n");
    else
        printf("FAIL thread %lu holds a window of class %s\n", found.dwThread, found.szClass);
}

void NeverShortHang()
{
    StartGame();
    HangIn(HANG_FUNCTION, SHORT_HANG_MS);
    RunGame(AFTER_HANG_MS, IN_GAME);
    CheckOnlyGameThreadHasWindows();
}

void NeverBackground()
{
    StartGame();
    At<uint8_t>(GAME_FOREGROUND) = 0;
    RunGame(NEVER_MS, IN_GAME);
}

void NeverMenu()
{
    StartGame();
    RunGame(NEVER_MS, FRONTEND);
}

// Loading: the state is not 9, and the loop stands with its window silent while the game loads.
void NeverLoading()
{
    StartGame();
    At<int32_t>(GAME_STATE) = LOADING;
    Sleep(NEVER_MS);
}

// A debugger stopped the game: the process's flag says one is attached.
void NeverDebugger()
{
    StartGame();
    uint32_t dwPeb;
    asm volatile("movl %%fs:0x30, %0" : "=r"(dwPeb));
    At<uint8_t>(dwPeb + PEB_BEING_DEBUGGED) = 1;
    Sleep(DEBUGGER_MS);
}

const DoubleCase g_cases[] = {
    { "frozen.mission_loop", FreezeMissionLoop },
    { "frozen.main_loop", FreezeMainLoop },
    { "frozen.streamed_loop", FreezeStreamedLoop },
    { "frozen.hung_in_game", FreezeHungInGame },
    { "frozen.older_report_aside", FreezeHungInGame },
    { "frozen.hung_in_mod", FreezeHungInMod },
    { "waited.ends_by_itself", FreezeEndsByItself },
    { "waited.older_report_back", FreezeEndsByItself },
    { "waited.ended_from_outside", FreezeEndedFromOutside },
    { "waited.no_then_again", FreezeNoThenAgain },
    { "waited.short_hang", NeverShortHang },
    { "waited.debugger", NeverDebugger },
    { "unfrozen.background", NeverBackground },
    { "unfrozen.menu", NeverMenu },
    { "unfrozen.loading", NeverLoading },
};

} // namespace

std::span<const DoubleCase> FreezeCases()
{
    return g_cases;
}
