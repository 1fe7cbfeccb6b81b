// A mod of the game that hooks the script-command site as a widely used randomizer does: it writes
// `mov ecx, esi; call ModCommand` over the seven bytes, and ModCommand, a __fastcall function that
// takes the thread record in ECX, does its work and then the game's increment of the counter. No
// C runtime: its entry does nothing.
//
//   ModHookSite      writes the mod's form over the seven bytes
//   ModHookUnknown   writes `mov edx, esi; call ModCommandEdx` instead, a form scmcrash does not
//                    chain with; ModCommandEdx takes the record in EDX and works as ModCommand
//   ModCounts        what the functions saw: calls, calls whose record or return address was wrong
//                    (the record must lie in the thread area, the return address be the site + 7)
//   ModCrashNext     the next call faults inside the mod's function, after the increment
//
// The seven bytes and the byte after them are written by one aligned 8-byte store, so that a
// thread running them meanwhile meets either the old bytes or the new ones.
#include <windows.h>

#include <cstdint>

namespace {

constexpr uint32_t SCRIPT_COMMAND_SITE = 0x00469FB0;
constexpr uint32_t COMMAND_COUNTER = 0x00A447F4;
constexpr uint32_t THREADS_BEGIN = 0x00A8B430;
constexpr uint32_t THREADS_END = 0x00A90830;

struct Counts {
    volatile LONG nCalls;
    volatile LONG nWrong;
    volatile uint32_t dwLastThread;
};

Counts g_counts;
volatile LONG g_bCrashNext;

void Count(uint32_t dwThread, void* pReturn)
{
    InterlockedIncrement(&g_counts.nCalls);
    g_counts.dwLastThread = dwThread;
    if (dwThread < THREADS_BEGIN || dwThread >= THREADS_END ||
        reinterpret_cast<uintptr_t>(pReturn) != SCRIPT_COMMAND_SITE + 7)
        InterlockedIncrement(&g_counts.nWrong);
    auto* pwCounter = reinterpret_cast<volatile uint16_t*>(static_cast<uintptr_t>(COMMAND_COUNTER));
    *pwCounter = static_cast<uint16_t>(*pwCounter + 1);
    if (InterlockedExchange(&g_bCrashNext, 0) != 0)
        *reinterpret_cast<volatile uint8_t*>(static_cast<uintptr_t>(dwThread & 0xF)) = 0;
}

__attribute__((fastcall, noinline)) void ModCommand(uint32_t dwThread)
{
    Count(dwThread, __builtin_return_address(0));
}

__attribute__((fastcall, noinline)) void ModCommandEdx(uint32_t, uint32_t dwThread)
{
    Count(dwThread, __builtin_return_address(0));
}

// mov ecx/edx, esi (8B CE / 8B D6), then call rel32 to pFunction; the eighth byte kept.
void HookWith(uint8_t bModRm, const void* pFunction)
{
    auto* pSite = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(SCRIPT_COMMAND_SITE));
    DWORD dwOld;
    if (!VirtualProtect(pSite, 8, PAGE_EXECUTE_READWRITE, &dwOld))
        return;
    const uint32_t dwRelative = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pFunction)) - (SCRIPT_COMMAND_SITE + 7);
    uint64_t qwNew = 0x8B | uint64_t{ bModRm } << 8 | uint64_t{ 0xE8 } << 16 | uint64_t{ dwRelative } << 24 |
                     uint64_t{ pSite[7] } << 56;
    auto* pqwSite = reinterpret_cast<volatile uint64_t*>(pSite);
    uint64_t qwOld = *pqwSite;
    while (!__atomic_compare_exchange_n(pqwSite, &qwOld, qwNew, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST)) {
    }
    VirtualProtect(pSite, 8, dwOld, &dwOld);
    FlushInstructionCache(GetCurrentProcess(), pSite, 8);
}

} // namespace

extern "C" __declspec(dllexport) void ModHookSite()
{
    HookWith(0xCE, reinterpret_cast<const void*>(&ModCommand));
}

extern "C" __declspec(dllexport) void ModHookUnknown()
{
    HookWith(0xD6, reinterpret_cast<const void*>(&ModCommandEdx));
}

extern "C" __declspec(dllexport) const void* ModCounts()
{
    return &g_counts;
}

extern "C" __declspec(dllexport) void ModCrashNext()
{
    g_bCrashNext = 1;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
