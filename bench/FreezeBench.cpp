// The freeze watch's cost: the stand-in runs as the game does for a minute, a window on its main
// thread whose messages it takes once per pass at 60 passes a second, the frame counter counting,
// in game and in the foreground, four script commands per pass; then the CPU time of every thread of
// the process but the main one: the plugin's threads, the watch among them, so that their sum
// bounds the watch's cost from above.
#include <windows.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <cstdio>
#include <initializer_list>

#include "bench/BenchHost.h"
#include "bench/Benchmarks.h"
#include "bench/SiteCalls.h"

namespace {

constexpr DWORD RUN_MS = 60000;
// RunSiteLoop runs four threads' commands a round: here one thread's, four times a pass.
constexpr uint32_t THREAD = SCRIPT_THREADS_BEGIN + 2 * SCRIPT_THREAD_SIZE;
constexpr uint32_t THREADS[] = { THREAD, THREAD, THREAD, THREAD };

double Ms(const FILETIME& kernel, const FILETIME& user)
{
    const ULONGLONG qw = ((ULONGLONG{ kernel.dwHighDateTime } << 32) | kernel.dwLowDateTime) +
                         ((ULONGLONG{ user.dwHighDateTime } << 32) | user.dwLowDateTime);
    return static_cast<double>(qw) / 1e4;
}

// The other threads of this process, by id: their CPU time and where they started.
struct OtherThread {
    DWORD dwId;
    double dMs;
    uint32_t dwStart;
};

constexpr size_t MAX_THREADS = 16;
constexpr ULONG THREAD_START_ADDRESS_CLASS = 9;   // ThreadQuerySetWin32StartAddress

size_t TakeOtherThreads(OtherThread* pThreads)
{
    size_t nThreads = 0;
    const HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL bMore = Thread32First(hSnapshot, &entry); bMore && nThreads < MAX_THREADS;
         bMore = Thread32Next(hSnapshot, &entry)) {
        if (entry.th32OwnerProcessID != GetCurrentProcessId() || entry.th32ThreadID == GetCurrentThreadId())
            continue;
        const HANDLE hThread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID);
        FILETIME creation, exit, kernel, user;
        if (hThread != nullptr && GetThreadTimes(hThread, &creation, &exit, &kernel, &user)) {
            uint32_t dwStart = 0;
            NtQueryInformationThread(hThread, static_cast<THREADINFOCLASS>(THREAD_START_ADDRESS_CLASS), &dwStart,
                                     sizeof dwStart, nullptr);
            pThreads[nThreads++] = { entry.th32ThreadID, Ms(kernel, user), dwStart };
        }
        if (hThread != nullptr)
            CloseHandle(hThread);
    }
    CloseHandle(hSnapshot);
    return nThreads;
}

} // namespace

int RunFreezeBench(const char* szPlugin)
{
    if (!PrepareBenchHost() || !OpenGameWindow()) {
        printf("freeze bench: the host's layout or the game's window could not be made\n");
        return 3;
    }
    static const uint8_t NAME[8] = { 'i', 'n', 't', 'r', 'o', 0, 0, 0 };
    SetScriptThread(THREAD, NAME, 0, SCRIPT_CODE, 0x0001);
    if (LoadLibraryA(szPlugin) == nullptr) {
        printf("freeze bench: cannot load %s\n", szPlugin);
        return 3;
    }
    OtherThread aBefore[MAX_THREADS];
    const size_t nBefore = TakeOtherThreads(aBefore);
    const DWORD dwStart = GetTickCount();
    uint32_t nPasses = 0;
    while (GetTickCount() - dwStart < RUN_MS) {
        RunGamePass();
        RunSiteLoop(THREADS, 1);
        ++nPasses;
        Sleep(GAME_PASS_MS);
    }
    const DWORD dwRan = GetTickCount() - dwStart;
    OtherThread aAfter[MAX_THREADS];
    const size_t nAfter = TakeOtherThreads(aAfter);
    const uint32_t dwPlugin = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(GetModuleHandleA("scmcrash.asi")));
    printf("freeze watch: %u passes of the game's loop in %.1f s; CPU time of the other threads of the process:\n",
           nPasses, dwRan / 1000.0);
    double dSum = 0;
    for (size_t i = 0; i < nAfter; ++i) {
        double dMs = aAfter[i].dMs;
        for (size_t j = 0; j < nBefore; ++j)
            if (aBefore[j].dwId == aAfter[i].dwId)
                dMs -= aBefore[j].dMs;
        dSum += dMs;
        printf("  thread from scmcrash.asi+0x%X  %6.1f ms\n", aAfter[i].dwStart - dwPlugin, dMs);
    }
    printf("  all of them       %6.1f ms: %.4f %% of one core\n", dSum, 100.0 * dSum / dwRan);
    return 0;
}
