// The script site shared with another mod: how long after the mod's write the plugin's keeper has
// chained the mod's hook, and what a command costs chained against the mod's hook alone, beside
// the plugin's hook alone and the unpatched site. The mod is the tests' (ModDll.cpp): it writes
// `mov ecx, esi; call ModCommand`, and ModCommand counts the call and increments the counter.
#include <windows.h>

#include <tlhelp32.h>
#include <x86intrin.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bench/Benchmarks.h"
#include "bench/BenchHost.h"
#include "bench/SiteCalls.h"

namespace {

constexpr int TAKE_BACKS = 20;
constexpr DWORD TAKE_BACK_LIMIT_MS = 3000;
constexpr uint32_t CALLS_PER_ROUND = 4000000;   // a multiple of 4: the loop calls four at a time
constexpr int ROUNDS = 9;
constexpr int VARIANTS = 4;
constexpr int MAX_THREADS = 256;

struct Variant {
    const char* szName;
    uint8_t abySite[SITE_PATCH_SIZE];
    uint64_t qwBest;
};

// The site's `mov ecx, esi; call rel32` leads into [dwBase, dwBase + dwSize).
bool SiteCallsInto(uintptr_t dwBase, size_t nSize)
{
    const uint8_t* pbySite = static_cast<const uint8_t*>(HostAddress(SCRIPT_COMMAND_SITE));
    if (pbySite[0] != 0x8B || pbySite[1] != 0xCE || pbySite[2] != 0xE8)
        return false;
    uint32_t dwRelative;
    memcpy(&dwRelative, pbySite + 3, 4);
    return SCRIPT_COMMAND_SITE + 7 + dwRelative - dwBase < nSize;
}

size_t ImageSize(HMODULE hModule)
{
    const uint8_t* pbyBase = reinterpret_cast<const uint8_t*>(hModule);
    const IMAGE_DOS_HEADER* pDos = reinterpret_cast<const IMAGE_DOS_HEADER*>(pbyBase);
    return reinterpret_cast<const IMAGE_NT_HEADERS*>(pbyBase + pDos->e_lfanew)->OptionalHeader.SizeOfImage;
}

double QpcMs()
{
    LARGE_INTEGER counter;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// The other threads of the process (the plugin's keeper among them) held while a round of the mod's
// hook alone runs, which the keeper would otherwise take back in the middle of the round.
int SuspendOthers(HANDLE* phThreads)
{
    HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    int nThreads = 0;
    for (BOOL bMore = Thread32First(hSnapshot, &entry); bMore && nThreads < MAX_THREADS;
         bMore = Thread32Next(hSnapshot, &entry)) {
        if (entry.th32OwnerProcessID != GetCurrentProcessId() || entry.th32ThreadID == GetCurrentThreadId())
            continue;
        HANDLE hThread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID);
        if (hThread != nullptr && SuspendThread(hThread) != static_cast<DWORD>(-1))
            phThreads[nThreads++] = hThread;
    }
    CloseHandle(hSnapshot);
    return nThreads;
}

void ResumeOthers(HANDLE* phThreads, int nThreads)
{
    for (int i = 0; i < nThreads; ++i) {
        ResumeThread(phThreads[i]);
        CloseHandle(phThreads[i]);
    }
}

// One timed round; false when a call missed the counter.
bool TimeRound(Variant& variant, const uint32_t* pdwThreads)
{
    static HANDLE s_ahThreads[MAX_THREADS];
    const int nHeld = SuspendOthers(s_ahThreads);
    WriteSite(variant.abySite);
    const uint16_t wCounter = CommandCounter();
    const uint64_t qwStart = __rdtsc();
    RunSiteLoop(pdwThreads, CALLS_PER_ROUND / 4);
    const uint64_t qwTicks = __rdtsc() - qwStart;
    const bool bCounted = CommandCounter() == static_cast<uint16_t>(wCounter + CALLS_PER_ROUND);
    ResumeOthers(s_ahThreads, nHeld);
    variant.qwBest = std::min(variant.qwBest, qwTicks);
    return bCounted;
}

} // namespace

int RunChainBench(const char* szPlugin, const char* szMod)
{
    if (!PrepareBenchHost())
        return 1;
    HMODULE hPlugin = LoadLibraryA(szPlugin);
    HMODULE hMod = LoadLibraryA(szMod);
    auto pHookSite = reinterpret_cast<void (*)()>(reinterpret_cast<void*>(GetProcAddress(hMod, "ModHookSite")));
    if (hPlugin == nullptr || pHookSite == nullptr) {
        printf("cannot load %s and %s (error %lu)\n", szPlugin, szMod, GetLastError());
        return 1;
    }
    Variant aVariants[VARIANTS] = { { "unpatched", {}, UINT64_MAX }, { "plugin", {}, UINT64_MAX },
                                    { "mod alone", {}, UINT64_MAX }, { "chained", {}, UINT64_MAX } };
    memcpy(aVariants[0].abySite, ORIGINAL_SITE_BYTES, SITE_PATCH_SIZE);
    memcpy(aVariants[1].abySite, HostAddress(SCRIPT_COMMAND_SITE), SITE_PATCH_SIZE);

    // The mod writes its hook at moments spread over the keeper's half second; each time, until the
    // site's call leads into the plugin.
    double adMs[TAKE_BACKS];
    const uintptr_t dwPluginBase = reinterpret_cast<uintptr_t>(hPlugin);
    for (int i = 0; i < TAKE_BACKS; ++i) {
        Sleep(static_cast<DWORD>(37 * i % 500));
        pHookSite();
        if (i == 0)
            memcpy(aVariants[2].abySite, HostAddress(SCRIPT_COMMAND_SITE), SITE_PATCH_SIZE);
        const double dStart = QpcMs();
        while (!SiteCallsInto(dwPluginBase, ImageSize(hPlugin))) {
            if (QpcMs() - dStart > TAKE_BACK_LIMIT_MS) {
                printf("the plugin did not take the site back within %lu ms\n", TAKE_BACK_LIMIT_MS);
                return 1;
            }
            Sleep(0);
        }
        adMs[i] = QpcMs() - dStart;
    }
    memcpy(aVariants[3].abySite, HostAddress(SCRIPT_COMMAND_SITE), SITE_PATCH_SIZE);
    std::sort(adMs, adMs + TAKE_BACKS);
    printf("the mod's write to the plugin's chained hook, %d writes: fastest %.1f ms, median %.1f ms, slowest %.1f ms\n",
           TAKE_BACKS, adMs[0], (adMs[TAKE_BACKS / 2 - 1] + adMs[TAKE_BACKS / 2]) / 2, adMs[TAKE_BACKS - 1]);

    // Four threads with 3-character names, as the hook benchmark's middle case.
    SetThreadAffinityMask(GetCurrentThread(), 1);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    uint32_t adwThreads[4];
    for (uint32_t i = 0; i < 4; ++i) {
        const uint8_t abyName[8] = { 'a', 'b', static_cast<uint8_t>('c' + i), 0, 1, 1, 1, 1 };
        adwThreads[i] = SCRIPT_THREADS_BEGIN + i * SCRIPT_THREAD_SIZE;
        SetScriptThread(adwThreads[i], abyName, 'X', SCRIPT_CODE + 0x10 * i, static_cast<uint16_t>(0x0001 + i));
    }
    const uint64_t qwTscStart = __rdtsc();
    const double dQpcStart = QpcMs();
    for (int r = 0; r < ROUNDS; ++r) {
        for (int i = 0; i < VARIANTS; ++i) {
            Variant& variant = aVariants[(r + i) % VARIANTS];
            if (!TimeRound(variant, adwThreads)) {
                printf("%s: the counter missed commands while timed\n", variant.szName);
                return 1;
            }
        }
    }
    const double dTicksPerNs = static_cast<double>(__rdtsc() - qwTscStart) / ((QpcMs() - dQpcStart) * 1e6);
    WriteSite(aVariants[3].abySite);

    printf("\nchained hook's cost per script command: best of %d rounds of %u calls, 4 threads, 3-character names\n",
           ROUNDS, static_cast<unsigned>(CALLS_PER_ROUND));
    double adNs[VARIANTS];
    for (int v = 0; v < VARIANTS; ++v) {
        adNs[v] = static_cast<double>(aVariants[v].qwBest) / CALLS_PER_ROUND / dTicksPerNs;
        printf("  %-10s %8.2f ns/cmd\n", aVariants[v].szName, adNs[v]);
    }
    printf("plugin over unpatched: %+.2f ns; chained over the mod alone: %+.2f ns per command\n", adNs[1] - adNs[0],
           adNs[3] - adNs[2]);
    return 0;
}
