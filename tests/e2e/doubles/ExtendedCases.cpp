// The host double's cases of the extended section and the dump, which the driver checks further
// in ExtendedChecks.cpp.
#include "HostCases.h"

#include <cstdio>
#include <cstring>

#include "HostSteps.h"

namespace {

constexpr uint32_t PLUGIN_CALL_SITE = 0x00480000;   // game code that calls into another plugin
constexpr uint32_t PRIVATE_BLOCK    = 0x06000000;   // private memory outside every module, as the heap's
constexpr uint32_t UNREADABLE_STACK = 0x00E00000;   // 64 KiB of the crash stack made unreadable
constexpr uint32_t SHORT_STACK_LEFT = 0x6000;       // what is left of the stack below the crash's ESP
constexpr uint32_t UNKNOWN_CRASH_ESP = 0x00EFFEF0;  // the ESP of CrashUnknown

// ESP at, or a little below, memory that cannot be read; the stack below it is fine.
void CrashWithUnreadableStackAt(uint32_t dwEsp)
{
    LoadPlugin();
    PrepareDumpChecks();
    DWORD dwOld;
    if (!VirtualProtect(&At<uint8_t>(UNREADABLE_STACK), 0x10000, PAGE_NOACCESS, &dwOld))
        SetupFailed("make the stack unreadable");
    Crash(Fault::WRITE_TO_NULL, { 0x00401234, 0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555,
                                  0x66666666, 0x00EFFF00, dwEsp, EFLAGS_PLAIN });
}

} // namespace

// The game calls the DLL's function with a call rel32 at PLUGIN_CALL_SITE; the function faults.
void ExtendedDllFault()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "plugin\0\0");
    RunCommand(THREAD_INTRO, 0x0001);
    const uint32_t dwTarget = LoadCrashDll();
    uint8_t abCall[5] = { 0xE8 };
    const uint32_t dwRelative = dwTarget - (PLUGIN_CALL_SITE + sizeof abCall);
    memcpy(&abCall[1], &dwRelative, sizeof dwRelative);
    WriteCode(PLUGIN_CALL_SITE, abCall, sizeof abCall);
    PrepareDumpChecks();
    Crash(Fault::JUMP_ONLY, { PLUGIN_CALL_SITE, 0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555,
                              0x66666666, 0x00EFFF00, 0x00EFFE00, EFLAGS_PLAIN });
}

// A jump into private memory that lies in no module.
void ExtendedPrivateMemory()
{
    static const uint8_t WRITE_TO_NULL[] = { 0xC6, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00 };
    LoadPlugin();
    void* pBlock = VirtualAlloc(&At<uint8_t>(PRIVATE_BLOCK), 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (pBlock != &At<uint8_t>(PRIVATE_BLOCK))
        SetupFailed("allocate private memory");
    memcpy(pBlock, WRITE_TO_NULL, sizeof WRITE_TO_NULL);
    PrepareDumpChecks();
    Crash(Fault::JUMP_ONLY, { PRIVATE_BLOCK, 0x00000001, 0x00000002, 0x00000003, 0x00000004, 0x00000005,
                              0x00000006, 0x00EFFF00, 0x00EFFE00, EFLAGS_PLAIN });
}

// Another build of the game, Steam's: its word, and the middle of one of its functions at the
// script-command site, which must stay as it was.
void ExtendedOtherBuild()
{
    static const uint8_t OTHER_BUILD_BYTES[7] = { 0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x08, 0x90 };
    WriteCode(SCRIPT_COMMAND_SITE, OTHER_BUILD_BYTES, sizeof OTHER_BUILD_BYTES);
    WriteImageWord(BUILD_WORD, 0);
    WriteImageWord(STEAM_BUILD_WORD, STEAM_BUILD_VALUE);
    LoadPlugin();
    Sleep(1200);   // the plugin's checks of the site, twice a second, must leave it alone too
    CheckSiteHolds(OTHER_BUILD_BYTES, "another build's bytes");
    PrepareDumpChecks();
    CrashUnknown();
}

// The stack nearly used up: below the crash's ESP only SHORT_STACK_LEFT bytes can be touched, as at
// the end of a thread's stack, and the whole report and the section must still come out.
void ExtendedShortStack()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "deep\0\0\0\0");
    RunCommand(THREAD_INTRO, 0x0001);
    PrepareDumpChecks();
    const uint32_t dwUsable = (UNKNOWN_CRASH_ESP - SHORT_STACK_LEFT) & ~0xFFFu;
    DWORD dwOld;
    if (!VirtualProtect(&At<uint8_t>(CRASH_STACK.dwBottom), dwUsable - CRASH_STACK.dwBottom, PAGE_NOACCESS, &dwOld))
        SetupFailed("use up the crash stack");
    CrashUnknown();
}

void ExtendedEspUnreadable()
{
    CrashWithUnreadableStackAt(UNREADABLE_STACK);
}

void ExtendedStackCut()
{
    CrashWithUnreadableStackAt(UNREADABLE_STACK - 0x40);
}

// Run with dbghelp.dll made unloadable: no dump, and the older one gone.
void NodumpPlainCrash()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "nodump\0\0");
    RunCommand(THREAD_INTRO, 0x0001);
    PrepareDumpChecks();
    CrashUnknown();
}
