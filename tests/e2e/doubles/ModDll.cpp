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
//   ModHookTrampoline  hooks the site as the common hooking libraries do: a copy of the whole
//                    instructions that the first five bytes hold, moved to memory of its own and
//                    followed by a jump back after them, then `jmp ModDetour` over those five bytes,
//                    the rest as it was; ModDetour counts the command in ModCounts and runs the
//                    copy. Returns 0 when the bytes hold an instruction it cannot move.
//   ModPutBackSite   writes the game's seven bytes back over whatever the site holds
//   ModReplaceProcess  writes `jmp ModLoop` over the first bytes of the routine that runs a
//                    thread's commands; ModLoop counts the command and runs it through the
//                    routine that runs one command
//
// The seven bytes and the byte after them are written by one aligned 8-byte store, so that a
// thread running them meanwhile meets either the old bytes or the new ones.
#include <windows.h>

#include <cstdint>

namespace {

constexpr uint32_t SCRIPT_COMMAND_SITE = 0x00469FB0;
constexpr uint32_t SCRIPT_PROCESS = 0x00469F00;
constexpr uint32_t SCRIPT_ONE_COMMAND = 0x00469EB0;
constexpr uint8_t GAME_SITE_BYTES[7] = { 0x66, 0xFF, 0x05, 0xF4, 0x47, 0xA4, 0x00 };
constexpr size_t TRAMPOLINE_SIZE = 32;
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

bool InThreads(uint32_t dwThread)
{
    return dwThread >= THREADS_BEGIN && dwThread < THREADS_END;
}

void Count(uint32_t dwThread, void* pReturn)
{
    InterlockedIncrement(&g_counts.nCalls);
    g_counts.dwLastThread = dwThread;
    if (!InThreads(dwThread) || reinterpret_cast<uintptr_t>(pReturn) != SCRIPT_COMMAND_SITE + 7)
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

} // namespace

// The detour and the loop count a command of the record in ESI.
extern "C" __attribute__((used)) void __cdecl CountCommand(uint32_t dwThread)
{
    InterlockedIncrement(&g_counts.nCalls);
    g_counts.dwLastThread = dwThread;
    if (!InThreads(dwThread))
        InterlockedIncrement(&g_counts.nWrong);
}

extern "C" {
void* g_pTrampoline;
void ModDetour();
void ModLoop();
}

// ModDetour: entered by the site's jump, with every register and the flags as the game's loop has
// them; keeps them all for the copy. ModLoop: entered in place of the routine that runs a thread's
// commands, with the record in ESI; runs one command through the one-command routine.
asm(R"(
    .intel_syntax noprefix
    .text
    .globl  _ModDetour
_ModDetour:
    pushfd
    pushad
    push    esi
    call    _CountCommand
    add     esp, 4
    popad
    popfd
    jmp     dword ptr [_g_pTrampoline]

    .globl  _ModLoop
_ModLoop:
    push    esi
    call    _CountCommand
    add     esp, 4
    mov     eax, 0x00469EB0
    call    eax
    ret
    .att_syntax prefix
)");
static_assert(SCRIPT_ONE_COMMAND == 0x00469EB0);

namespace {

// Writes the first bytes of the eight at dwAt, the others kept, by one aligned 8-byte store.
void WriteEight(uint32_t dwAt, const uint8_t* pbNew, size_t nNew)
{
    auto* pbCode = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(dwAt));
    DWORD dwOld;
    if (!VirtualProtect(pbCode, 8, PAGE_EXECUTE_READWRITE, &dwOld))
        return;
    auto* pqwCode = reinterpret_cast<volatile uint64_t*>(pbCode);
    uint64_t qwOld = *pqwCode;
    uint64_t qwNew;
    do {
        qwNew = qwOld;
        __builtin_memcpy(&qwNew, pbNew, nNew);
    } while (!__atomic_compare_exchange_n(pqwCode, &qwOld, qwNew, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST));
    VirtualProtect(pbCode, 8, dwOld, &dwOld);
    FlushInstructionCache(GetCurrentProcess(), pbCode, 8);
}

// call or jmp rel32 (E8/E9) to pTo, from dwAt.
void PutRelative(uint8_t* pbOut, uint8_t bOpcode, uint32_t dwAt, uint32_t dwTo)
{
    const uint32_t dwRelative = dwTo - (dwAt + 5);
    pbOut[0] = bOpcode;
    __builtin_memcpy(pbOut + 1, &dwRelative, 4);
}

// mov ecx/edx, esi (8B CE / 8B D6), then call rel32 to pFunction; the eighth byte kept.
void HookWith(uint8_t bModRm, const void* pFunction)
{
    uint8_t abNew[7] = { 0x8B, bModRm };
    PutRelative(abNew + 2, 0xE8, SCRIPT_COMMAND_SITE + 2, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pFunction)));
    WriteEight(SCRIPT_COMMAND_SITE, abNew, sizeof abNew);
}

// The length of the instruction at pb among those the site may hold; 0 for another one. A call or
// jump rel32 is moved with its target kept.
size_t InstructionLength(const uint8_t* pb)
{
    if (pb[0] == 0x66 && pb[1] == 0xFF && pb[2] == 0x05)
        return 7;   // inc word [disp32]
    if (pb[0] == 0xE8 || pb[0] == 0xE9 || pb[0] == 0xB8 || pb[0] == 0x68)
        return 5;
    if (pb[0] == 0x8B && pb[1] >= 0xC0)
        return 2;   // mov reg, reg
    if (pb[0] == 0xFF && pb[1] == 0xD0)
        return 2;   // call eax
    return pb[0] == 0x90 || pb[0] == 0xCC || pb[0] == 0xC3 ? 1 : 0;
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

extern "C" __declspec(dllexport) int ModHookTrampoline()
{
    const auto* pbSite = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(SCRIPT_COMMAND_SITE));
    auto* pbCopy = static_cast<uint8_t*>(VirtualAlloc(nullptr, TRAMPOLINE_SIZE, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
    if (pbCopy == nullptr)
        return 0;
    size_t nMoved = 0;
    while (nMoved < 5) {
        const size_t nLength = InstructionLength(pbSite + nMoved);
        if (nLength == 0 || nMoved + nLength > 7)
            return 0;
        __builtin_memcpy(pbCopy + nMoved, pbSite + nMoved, nLength);
        if (pbSite[nMoved] == 0xE8 || pbSite[nMoved] == 0xE9) {
            uint32_t dwRelative;
            __builtin_memcpy(&dwRelative, pbSite + nMoved + 1, 4);
            const uint32_t dwTarget = SCRIPT_COMMAND_SITE + static_cast<uint32_t>(nMoved) + 5 + dwRelative;
            PutRelative(pbCopy + nMoved, pbSite[nMoved], static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pbCopy)) + nMoved,
                        dwTarget);
        }
        nMoved += nLength;
    }
    const uint32_t dwCopy = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pbCopy));
    PutRelative(pbCopy + nMoved, 0xE9, dwCopy + static_cast<uint32_t>(nMoved), SCRIPT_COMMAND_SITE + static_cast<uint32_t>(nMoved));
    FlushInstructionCache(GetCurrentProcess(), pbCopy, TRAMPOLINE_SIZE);
    g_pTrampoline = pbCopy;
    uint8_t abJump[5];
    PutRelative(abJump, 0xE9, SCRIPT_COMMAND_SITE, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&ModDetour)));
    WriteEight(SCRIPT_COMMAND_SITE, abJump, sizeof abJump);
    return 1;
}

extern "C" __declspec(dllexport) void ModPutBackSite()
{
    WriteEight(SCRIPT_COMMAND_SITE, GAME_SITE_BYTES, sizeof GAME_SITE_BYTES);
}

extern "C" __declspec(dllexport) void ModReplaceProcess()
{
    uint8_t abJump[5];
    PutRelative(abJump, 0xE9, SCRIPT_PROCESS, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&ModLoop)));
    WriteEight(SCRIPT_PROCESS, abJump, sizeof abJump);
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
