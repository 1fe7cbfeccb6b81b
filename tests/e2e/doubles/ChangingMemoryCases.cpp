#include "ChangingMemoryCases.h"

#include <windows.h>

#include "HostSteps.h"

namespace {

constexpr uint32_t HOST_HEADER = 0x00400000;      // the first page of the host double's image
constexpr uint32_t PAGE_BYTES = 0x1000;
constexpr uint32_t LOW_ESP = 0x00E00000;          // the whole scan of 1 MiB lies on the crash stack
constexpr uint32_t FLIPPED_STACK = LOW_ESP + PAGE_BYTES;   // the scan's pages but ESP's
constexpr uint32_t FLIPPED_STACK_BYTES = CRASH_STACK.dwTop - FLIPPED_STACK;
// Stack bounds that no thread has: nearly the whole address space around the crash stack.
constexpr CrashStack GARBAGE_BOUNDS = { 0x00010000, 0x7FFE0000 };
constexpr unsigned BOX_LOOK_FLIPS = 64;   // the flipper looks for the box after so many flips

void Protect(uint32_t dwAddress, uint32_t dwBytes, DWORD dwProtection, const char* szWhat)
{
    DWORD dwOld;
    if (!VirtualProtect(&At<uint8_t>(dwAddress), dwBytes, dwProtection, &dwOld) || ProtectionAt(dwAddress) != dwProtection)
        SetupFailed(szWhat);
}

template <size_t N>
void StartCommand(const char (&name)[N], uint16_t wOpcode)
{
    LoadPlugin();
    SetThread(THREAD_INTRO, name);
    RunCommand(THREAD_INTRO, wOpcode);
}

// A protector's doing: the first page of two modules, the game's and a DLL's, unreadable.
void ModuleHeadersNoAccess()
{
    LoadCrashDll();
    StartCommand("headers\0", 0x0001);
    Protect(HOST_HEADER, PAGE_BYTES, PAGE_NOACCESS, "make the game's header page unreadable");
    Protect(CRASH_DLL_BASE, PAGE_BYTES, PAGE_NOACCESS, "make the crash DLL's header page unreadable");
    printf("PASS the game's and the crash DLL's first pages are PAGE_NOACCESS\n");
    CrashUnknown();
}

// Flips the game's header page and pages of the stack that the section scans between readable and
// not until the process ends: as fast as it can while the report is made, then, once the box is up,
// with a millisecond in each state. Flips without a pause keep the process's memory map locked
// nearly all the time: every read of the process's memory waits for it, and on a loaded machine the
// dump writer, which reads megabytes of it while the box is up, then took over a minute.
DWORD WINAPI FlipPages(LPVOID pFlipping)
{
    // The thread's first look for a window sets up its part of the windowing system, which takes a
    // tenth of a second: before the first flip, not while the report is made.
    bool bBoxUp = CrashBoxIsOpen();
    SetEvent(pFlipping);
    DWORD dwOld;
    for (unsigned nFlips = 1;; ++nFlips) {
        VirtualProtect(&At<uint8_t>(HOST_HEADER), PAGE_BYTES, PAGE_NOACCESS, &dwOld);
        VirtualProtect(&At<uint8_t>(FLIPPED_STACK), FLIPPED_STACK_BYTES, PAGE_NOACCESS, &dwOld);
        if (bBoxUp)
            Sleep(1);
        VirtualProtect(&At<uint8_t>(HOST_HEADER), PAGE_BYTES, PAGE_READONLY, &dwOld);
        VirtualProtect(&At<uint8_t>(FLIPPED_STACK), FLIPPED_STACK_BYTES, PAGE_READWRITE, &dwOld);
        if (bBoxUp)
            Sleep(1);
        else if (nFlips % BOX_LOOK_FLIPS == 0)
            bBoxUp = CrashBoxIsOpen();
    }
}

void PagesFlipping()
{
    StartCommand("flipping", 0x0001);
    HANDLE hFlipping = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE hFlipper = hFlipping != nullptr ? CreateThread(nullptr, 0, FlipPages, hFlipping, 0, nullptr) : nullptr;
    if (hFlipper == nullptr || WaitForSingleObject(hFlipping, 10000) != WAIT_OBJECT_0)
        SetupFailed("start the thread that flips pages");
    Crash(Fault::WRITE_TO_NULL, { 0x00401234, 0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555,
                                  0x66666666, 0x00EFFF00, LOW_ESP, EFLAGS_PLAIN });
}

// The last command has a parameter dump, and the page of the slots is unreadable at the crash.
void ParamSlotsNoAccess()
{
    SetSlots(5, static_cast<uint32_t>(-3), Bits(1.5f), Bits(2.0f), Bits(-0.25f));
    StartCommand("params\0\0", 0x009A);
    Protect(SCRIPT_PARAMS & ~(PAGE_BYTES - 1), PAGE_BYTES, PAGE_NOACCESS, "make the parameter slots unreadable");
    printf("PASS the parameter slots' page is PAGE_NOACCESS\n");
    CrashUnknown();
}

// A faulty module overwrote the thread block's stack bounds.
void StackBoundsGarbage()
{
    StartCommand("bounds\0\0", 0x0001);
    WidenStackBounds(GARBAGE_BOUNDS);
    CrashUnknown();
}

const DoubleCase CASES[] = {
    { "changing.module_headers_noaccess", ModuleHeadersNoAccess },
    { "changing.param_slots_noaccess", ParamSlotsNoAccess },
    { "changing.stack_bounds_garbage", StackBoundsGarbage },
    { "changing.pages_flipping_1", PagesFlipping },
    { "changing.pages_flipping_2", PagesFlipping },
    { "changing.pages_flipping_3", PagesFlipping },
    { "changing.pages_flipping_4", PagesFlipping },
    { "changing.pages_flipping_5", PagesFlipping },
    { "changing.pages_flipping_6", PagesFlipping },
    { "changing.pages_flipping_7", PagesFlipping },
    { "changing.pages_flipping_8", PagesFlipping },
};

} // namespace

std::span<const DoubleCase> ChangingMemoryCases()
{
    return CASES;
}
