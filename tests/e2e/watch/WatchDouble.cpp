// The game for the watcher's cases: the host double's memory and steps, the plugin loaded, a few
// script commands, then one way of ending that the in-process crash path does or does not see.
//
//   scmcrash_watch_double PLUGIN CASE NAME
//
// NAME is the script thread's name (up to 8 characters), so that two games of one folder run
// commands that tell them apart. After its commands the double writes its watcher's process id and
// "ready" to its output; the cases that wait are then ended from outside.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../doubles/DoubleCases.h"
#include "../doubles/HostSteps.h"

namespace {

constexpr DWORD WAIT_FOR_END_MS = 60000;    // a case ended from outside: the test ends it long before
constexpr DWORD WATCHER_START_MS = 10000;   // for the plugin's thread to start the watcher
constexpr UINT SELF_TERMINATE_CODE = 0x2A;
constexpr uint16_t OPCODES[] = { 0x0001, 0x00A4, 0x0159 };   // the last is the one the report names
constexpr uint32_t MAIN_LOADED = 0x00A444C4;   // uint32: bytes of main.scm's main part loaded
constexpr uint32_t MAIN_SIZE = 0x1000;         // the commands lie at its start
constexpr DWORD OTHER_GAME_LIVES_MS = 1000;    // two games: the one that fails fast ends while the other runs

char g_szName[9];

void RunCommands()
{
    memcpy(&At<char>(THREAD_INTRO + 0x08), g_szName, 8);
    At<uint32_t>(THREAD_INTRO + 0x10) = 0;
    At<uint32_t>(THREAD_INTRO + 0x14) = SCRIPT_CODE;
    for (size_t i = 0; i < sizeof OPCODES / sizeof OPCODES[0]; ++i) {
        At<uint32_t>(THREAD_INTRO + 0x14) = SCRIPT_CODE + 0x10 * static_cast<uint32_t>(i);
        RunCommand(THREAD_INTRO, OPCODES[i]);
    }
}

// The watcher: the rundll32.exe that this process started.
DWORD WatcherId()
{
    for (DWORD dwWaited = 0; dwWaited < WATCHER_START_MS; dwWaited += 50) {
        HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        PROCESSENTRY32 entry = {};
        entry.dwSize = sizeof entry;
        for (BOOL b = Process32First(hSnapshot, &entry); b; b = Process32Next(hSnapshot, &entry)) {
            if (entry.th32ParentProcessID == GetCurrentProcessId() && _stricmp(entry.szExeFile, "rundll32.exe") == 0) {
                CloseHandle(hSnapshot);
                return entry.th32ProcessID;
            }
        }
        CloseHandle(hSnapshot);
        Sleep(50);
    }
    return 0;
}

// The test learns the watcher's id here, while it runs for sure.
DWORD Start()
{
    At<uint32_t>(MAIN_LOADED) = MAIN_SIZE;
    LoadPlugin();
    RunCommands();
    const DWORD dwWatcher = WatcherId();
    printf("watcher %lu\nready\n", dwWatcher);
    return dwWatcher;
}

void StartAndReturn()
{
    Start();
}

// int 0x29 with ECX = 7, the fail-fast code of an application's own fatal exit.
void FailFastNow()
{
    asm volatile("movl $7, %%ecx\n\tint $0x29" ::: "ecx", "memory");
}

void FailFast()
{
    Start();
    FailFastNow();
}

void FailFastWhileOtherRuns()
{
    Start();
    Sleep(OTHER_GAME_LIVES_MS);
    FailFastNow();
}

void EndAfterOther()
{
    Start();
    Sleep(3 * OTHER_GAME_LIVES_MS);
}

void TerminateSelf()
{
    Start();
    TerminateProcess(GetCurrentProcess(), SELF_TERMINATE_CODE);
}

void Abort()
{
    Start();
    abort();
}

void WaitToBeEnded()
{
    Start();
    Sleep(WAIT_FOR_END_MS);
}

void ExitZero()
{
    Start();
    ExitProcess(0);
}

void AccessViolation()
{
    Start();
    CrashUnknown();
}

void WatcherKilledThenCrash()
{
    const DWORD dwWatcher = Start();
    HANDLE hWatcher = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, dwWatcher);
    Check(hWatcher != nullptr && TerminateProcess(hWatcher, 1) && WaitForSingleObject(hWatcher, 5000) == WAIT_OBJECT_0,
          "the watcher killed");
    CrashUnknown();
}

const DoubleCase g_cases[] = {
    { "watch.fail_fast", FailFast },
    { "watch.terminate_self", TerminateSelf },
    { "watch.terminated_outside", WaitToBeEnded },
    { "watch.abort", Abort },
    { "watch.normal_return", StartAndReturn },
    { "watch.exit_zero", ExitZero },
    { "watch.access_violation", AccessViolation },
    { "watch.watcher_killed", WatcherKilledThenCrash },
    { "watch.two_games_fail_fast", FailFastWhileOtherRuns },
    { "watch.two_games_normal", EndAfterOther },
};

} // namespace

int main(int argc, char** argv)
{
    setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc == 2 && strcmp(argv[1], LIST_CASES) == 0)
        return ListCases(g_cases);
    if (argc != 4 || strlen(argv[3]) > 8) {
        printf("usage: %s PLUGIN CASE NAME\n", argv[0]);
        return EXIT_SETUP_FAILED;
    }
    g_szPluginPath = argv[1];
    strncpy(g_szName, argv[3], 8);
    PrepareHostMemory();
    return RunNamedCase(g_cases, argv[2]);
}
