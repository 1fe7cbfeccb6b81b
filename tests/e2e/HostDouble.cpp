// The host double: stands in for the game. Its image covers the game's fixed addresses, where it
// puts the script-command routine, script threads and parameter slots; it loads scmcrash.asi as an
// ASI loader does, runs script commands through the real site and crashes in chosen ways.
//
//   scmcrash_host_double PLUGIN CASE
//
// Each case is a short list of steps. Checks print PASS or FAIL lines, which the driver compares
// with the lines it expects; the crash report itself is read by the driver from the box and file.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "DoubleCases.h"
#include "MachineCode.h"

namespace {

// The game's addresses, written out here as the game has them.
constexpr uint32_t SCRIPT_COMMAND_SITE = 0x00469FB0;
constexpr uint32_t SCRIPT_PARAMS       = 0x00A43C78;
constexpr uint32_t COMMAND_COUNTER     = 0x00A447F4;
constexpr uint32_t CAMERA_OBJECT       = 0x00B6F980;
constexpr uint32_t SCRIPT_CODE         = 0x00A49960;   // the threads' instructions
constexpr uint32_t THREAD_INTRO        = 0x00A8B5C0;   // inside the script-thread area
constexpr uint32_t THREAD_OTHER        = 0x00A8B6A0;
constexpr uint32_t MODEL_INFO_400      = 0x00A9B708;   // entry 400 of the model-information table

// Pages of game data that the double writes: parameter slots, counter, script code, threads.
constexpr uint32_t HOST_DATA_BEGIN = 0x00A43000;
constexpr uint32_t HOST_DATA_END   = 0x00A91000;
constexpr CrashStack CRASH_STACK   = { 0x00C00000, 0x00F00000 };

constexpr uint8_t ORIGINAL_SITE_BYTES[7] = { 0x66, 0xFF, 0x05, 0xF4, 0x47, 0xA4, 0x00 };   // inc word [COMMAND_COUNTER]
constexpr uint32_t SITE_PROTECTION = PAGE_EXECUTE_READ;
constexpr uint32_t EFLAGS_PLAIN    = 0x00000202;
constexpr uint32_t EFLAGS_OVERFLOW = 0x00000A02;
constexpr DWORD EXIT_SETUP_FAILED  = 2;
constexpr DWORD EXIT_FILTER_CALLED = 0xDEAD0001;

const char* g_szPluginPath;
HMODULE g_hPlugin;
volatile uint32_t g_dwEspAtSiteReturn;   // written by the site's code at +7

template <typename T>
T& At(uint32_t dwAddress)
{
    return *reinterpret_cast<T*>(static_cast<uintptr_t>(dwAddress));
}

void Check(bool bOk, const std::string& sWhat, const std::string& sDetail = "")
{
    if (bOk)
        printf("PASS %s\n", sWhat.c_str());
    else
        printf("FAIL %s%s%s\n", sWhat.c_str(), sDetail.empty() ? "" : ": ", sDetail.c_str());
}

std::string Hex(uint32_t dwValue, int nDigits = 8)
{
    char sz[16];
    snprintf(sz, sizeof sz, "%0*X", nDigits, dwValue);
    return sz;
}

std::string BytesAt(uint32_t dwAddress, size_t nCount)
{
    std::string s;
    for (size_t i = 0; i < nCount; ++i)
        s += (i != 0 ? " " : "") + Hex(At<uint8_t>(dwAddress + i), 2);
    return s;
}

[[noreturn]] void SetupFailed(const char* szWhat)
{
    printf("FAIL %s (error %lu)\n", szWhat, GetLastError());
    ExitProcess(EXIT_SETUP_FAILED);
}

// Code at a game address: writable for the write, then executable and read-only as code is.
void WriteCode(uint32_t dwAddress, const void* pBytes, size_t nSize, DWORD dwProtection = SITE_PROTECTION)
{
    void* pTarget = &At<uint8_t>(dwAddress);
    DWORD dwOld;
    if (!VirtualProtect(pTarget, nSize, PAGE_EXECUTE_READWRITE, &dwOld))
        SetupFailed("make game code writable");
    memcpy(pTarget, pBytes, nSize);
    if (!VirtualProtect(pTarget, nSize, dwProtection, &dwOld))
        SetupFailed("protect game code");
    FlushInstructionCache(GetCurrentProcess(), pTarget, nSize);
}

// The game's routine at the site: the seven bytes that the patch replaces, then code that shows the
// call came back at +7 by storing ESP there, and a return.
void WriteScriptCommandRoutine()
{
    uint8_t bRoutine[14];
    memcpy(bRoutine, ORIGINAL_SITE_BYTES, 7);
    bRoutine[7] = 0x89;   // mov [g_dwEspAtSiteReturn], esp
    bRoutine[8] = 0x25;
    uint32_t dwMarker = reinterpret_cast<uintptr_t>(&g_dwEspAtSiteReturn);
    memcpy(&bRoutine[9], &dwMarker, 4);
    bRoutine[13] = 0xC3;  // ret
    WriteCode(SCRIPT_COMMAND_SITE, bRoutine, sizeof bRoutine);
}

void PrepareHostMemory()
{
    DWORD dwOld;
    if (!VirtualProtect(&At<uint8_t>(HOST_DATA_BEGIN), HOST_DATA_END - HOST_DATA_BEGIN, PAGE_READWRITE, &dwOld))
        SetupFailed("make game data writable");
    if (!VirtualProtect(&At<uint8_t>(CRASH_STACK.dwBottom), CRASH_STACK.dwTop - CRASH_STACK.dwBottom, PAGE_READWRITE, &dwOld))
        SetupFailed("make the crash stack writable");
    WriteScriptCommandRoutine();
}

const IMAGE_NT_HEADERS32& NtHeaders(const void* pImage)
{
    const auto* pBase = static_cast<const uint8_t*>(pImage);
    const auto* pDos = reinterpret_cast<const IMAGE_DOS_HEADER*>(pBase);
    return *reinterpret_cast<const IMAGE_NT_HEADERS32*>(pBase + pDos->e_lfanew);
}

bool InPlugin(uint32_t dwAddress)
{
    uint32_t dwBase = reinterpret_cast<uintptr_t>(g_hPlugin);
    return dwAddress >= dwBase && dwAddress - dwBase < NtHeaders(g_hPlugin).OptionalHeader.SizeOfImage;
}

DWORD ProtectionAt(uint32_t dwAddress)
{
    MEMORY_BASIC_INFORMATION mbi;
    VirtualQuery(&At<uint8_t>(dwAddress), &mbi, sizeof mbi);
    return mbi.Protect;
}

LPTOP_LEVEL_EXCEPTION_FILTER CurrentFilter()
{
    LPTOP_LEVEL_EXCEPTION_FILTER pFilter = SetUnhandledExceptionFilter(nullptr);
    SetUnhandledExceptionFilter(pFilter);
    return pFilter;
}

// The filter the game had before the plugin; the plugin must neither keep nor call it.
LONG WINAPI HostFilter(EXCEPTION_POINTERS*)
{
    printf("FAIL the previous top-level filter was called\n");
    ExitProcess(EXIT_FILTER_CALLED);
}

// ---- Steps ----------------------------------------------------------------------------------

void LoadPlugin()
{
    g_hPlugin = LoadLibraryA(g_szPluginPath);
    if (g_hPlugin == nullptr)
        SetupFailed("load the plugin");
    printf("PASS plugin loaded\n");
}

// A thread record: its 8-byte name field (the literal holds exactly 8 bytes), bytes after the
// field that a reader must not take, and where its instruction lies.
template <size_t N>
void SetThread(uint32_t dwThread, const char (&name)[N])
{
    static_assert(N == 9, "a name field has exactly 8 bytes");
    memcpy(&At<char>(dwThread + 0x08), name, 8);
    memcpy(&At<char>(dwThread + 0x10), "ZZZZ", 4);
    At<uint32_t>(dwThread + 0x14) = SCRIPT_CODE + (dwThread - THREAD_INTRO);
}

// One script command: the opcode word at the thread's instruction, then the call of the site with
// ESI = thread and chosen EBX, EDI, EBP, which must all come back, with ESP, as they were.
void RunCommand(uint32_t dwThread, uint16_t wOpcode)
{
    static const uint32_t KEPT_VALUES[][3] = {
        { 0x0B0B0B0B, 0x0D0D0D0D, 0x0E0E0E0E },
        { 0xFFFFFFFF, 0x00000000, 0x80000000 },
        { 0x13579BDF, 0x2468ACE0, 0x00EFFDE4 },
    };
    static size_t nCommand;
    const uint32_t* pKept = KEPT_VALUES[nCommand++ % 3];

    At<uint16_t>(At<uint32_t>(dwThread + 0x14)) = wOpcode;
    const uint16_t wCounter = At<uint16_t>(COMMAND_COUNTER);
    const uint16_t wBelow = At<uint16_t>(COMMAND_COUNTER - 2);
    const uint16_t wAbove = At<uint16_t>(COMMAND_COUNTER + 2);
    g_probe = { pKept[0], pKept[1], pKept[2], 0, 0, 0, 0, 0, 0 };
    g_dwEspAtSiteReturn = 0;

    RunAtSite(SCRIPT_COMMAND_SITE, dwThread);

    std::string sBroken;
    auto Expect = [&](bool bOk, const char* szWhat) {
        if (!bOk)
            sBroken += std::string(sBroken.empty() ? "" : ", ") + szWhat;
    };
    Expect(g_probe.dwEbxOut == pKept[0], "EBX changed");
    Expect(g_probe.dwEsiOut == dwThread, "ESI changed");
    Expect(g_probe.dwEdiOut == pKept[1], "EDI changed");
    Expect(g_probe.dwEbpOut == pKept[2], "EBP changed");
    Expect(g_probe.dwEspOut == g_probe.dwEspBefore, "ESP unbalanced");
    Expect(g_dwEspAtSiteReturn == g_probe.dwEspBefore - 4, "did not return to +7 with only the call's return address taken");
    Expect(At<uint16_t>(COMMAND_COUNTER) == static_cast<uint16_t>(wCounter + 1), "counter not incremented by one");
    Expect(At<uint16_t>(COMMAND_COUNTER - 2) == wBelow && At<uint16_t>(COMMAND_COUNTER + 2) == wAbove,
           "counter's neighbours changed");

    char szWhat[128];
    snprintf(szWhat, sizeof szWhat, "command %04X in 0x%08X: EBX ESI EDI EBP ESP kept, back at +7, counter %04X -> %04X",
             wOpcode, dwThread, wCounter, At<uint16_t>(COMMAND_COUNTER));
    Check(sBroken.empty(), szWhat, sBroken);
}

void SetCounter(uint16_t wValue)
{
    At<uint16_t>(COMMAND_COUNTER) = wValue;
}

// Counter neighbours that a 16-bit increment must leave alone.
void SetCounterNeighbours(uint16_t wBelow, uint16_t wAbove)
{
    At<uint16_t>(COMMAND_COUNTER - 2) = wBelow;
    At<uint16_t>(COMMAND_COUNTER + 2) = wAbove;
}

uint32_t Bits(float fValue)
{
    uint32_t dwBits;
    memcpy(&dwBits, &fValue, sizeof dwBits);
    return dwBits;
}

void SetSlots(uint32_t dw0, uint32_t dw1, uint32_t dw2, uint32_t dw3, uint32_t dw4)
{
    const uint32_t dwSlots[] = { dw0, dw1, dw2, dw3, dw4 };
    memcpy(&At<uint32_t>(SCRIPT_PARAMS), dwSlots, sizeof dwSlots);
}

enum class Fault {
    WRITE_TO_NULL,          // mov byte [0], 0
    ILLEGAL_INSTRUCTION,    // ud2
    DIVIDE_BY_ZERO,         // div ecx, with ECX = 0
    OVERFLOW_TRAP,          // into, with OF set: a trap, reported after the instruction
    BREAKPOINT,             // int3
    JUMP_ONLY,              // nothing is written: the jump itself faults (Eip 0, 0xFFFF)
};

// Puts the faulting instruction at regs.dwEip and jumps there with every register set.
[[noreturn]] void Crash(Fault fault, const CrashRegisters& regs)
{
    static const uint8_t WRITE_TO_NULL[] = { 0xC6, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00 };
    static const uint8_t UD2[] = { 0x0F, 0x0B };
    static const uint8_t DIV_ECX[] = { 0xF7, 0xF1 };
    static const uint8_t INTO[] = { 0xCE };
    static const uint8_t INT3[] = { 0xCC };
    switch (fault) {
    case Fault::WRITE_TO_NULL:       WriteCode(regs.dwEip, WRITE_TO_NULL, sizeof WRITE_TO_NULL); break;
    case Fault::ILLEGAL_INSTRUCTION: WriteCode(regs.dwEip, UD2, sizeof UD2); break;
    case Fault::DIVIDE_BY_ZERO:      WriteCode(regs.dwEip, DIV_ECX, sizeof DIV_ECX); break;
    case Fault::OVERFLOW_TRAP:       WriteCode(regs.dwEip, INTO, sizeof INTO); break;
    case Fault::BREAKPOINT:          WriteCode(regs.dwEip, INT3, sizeof INT3); break;
    case Fault::JUMP_ONLY:           break;
    }
    CrashWith(regs, CRASH_STACK);
}

// The crash of the hook cases: an access violation at an address the diagnosis does not know.
[[noreturn]] void CrashUnknown()
{
    Crash(Fault::WRITE_TO_NULL, { 0x00401234, 0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555,
                                  0x66666666, 0x00EFFF00, 0x00EFFEF0, EFLAGS_PLAIN });
}

[[noreturn]] void CrashAtCamera()
{
    Crash(Fault::WRITE_TO_NULL, { 0x00571B73, 0x00000000, 0x00B7CD98, 0x00000001, 0x00000000, CAMERA_OBJECT,
                                  THREAD_INTRO, 0x00EFFDE4, 0x00EFFDB0, EFLAGS_PLAIN });
}

void CheckPatch()
{
    uint32_t dwHook;
    memcpy(&dwHook, &At<uint8_t>(SCRIPT_COMMAND_SITE + 1), 4);
    Check(At<uint8_t>(SCRIPT_COMMAND_SITE) == 0xB8 && At<uint8_t>(SCRIPT_COMMAND_SITE + 5) == 0xFF &&
              At<uint8_t>(SCRIPT_COMMAND_SITE + 6) == 0xD0,
          "site holds mov eax, hook; call eax", BytesAt(SCRIPT_COMMAND_SITE, 7));
    Check(InPlugin(dwHook), "hook address lies in the plugin's image", "0x" + Hex(dwHook));
    const DWORD dwHookProtection = ProtectionAt(dwHook);
    Check(dwHookProtection == PAGE_EXECUTE_READ || dwHookProtection == PAGE_EXECUTE, "hook address is executable code",
          "protection 0x" + Hex(dwHookProtection));
    Check(memcmp(&At<uint8_t>(SCRIPT_COMMAND_SITE + 7), "\x89\x25", 2) == 0, "the game's code after the site is untouched",
          BytesAt(SCRIPT_COMMAND_SITE + 7, 2));
}

void CheckSiteProtection(DWORD dwExpected)
{
    const DWORD dwProtection = ProtectionAt(SCRIPT_COMMAND_SITE);
    Check(dwProtection == dwExpected, "site page protection is 0x" + Hex(dwExpected, 2) + " again",
          "0x" + Hex(dwProtection, 2));
}

void SetSiteProtection(DWORD dwProtection)
{
    DWORD dwOld;
    if (!VirtualProtect(&At<uint8_t>(SCRIPT_COMMAND_SITE), 7, dwProtection, &dwOld))
        SetupFailed("set the site's protection");
}

// Occupies the plugin's preferred base, read from its file, so the loader has to relocate it.
void ReservePreferredBase()
{
    HANDLE hFile = CreateFileA(g_szPluginPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    static uint8_t bHeaders[4096];
    DWORD dwRead = 0;
    if (hFile == INVALID_HANDLE_VALUE || !ReadFile(hFile, bHeaders, sizeof bHeaders, &dwRead, nullptr))
        SetupFailed("read the plugin's headers");
    CloseHandle(hFile);
    const IMAGE_OPTIONAL_HEADER32& optional = NtHeaders(bHeaders).OptionalHeader;
    void* pBase = reinterpret_cast<void*>(static_cast<uintptr_t>(optional.ImageBase));
    Check(VirtualAlloc(pBase, optional.SizeOfImage, MEM_RESERVE, PAGE_NOACCESS) == pBase,
          "the plugin's preferred base is taken before loading");
}

void CheckRelocated()
{
    Check(reinterpret_cast<uintptr_t>(g_hPlugin) != NtHeaders(g_hPlugin).OptionalHeader.ImageBase,
          "plugin loaded away from its preferred base");
}

void InstallHostFilter()
{
    SetUnhandledExceptionFilter(HostFilter);
}

void CheckFilterIsPlugin()
{
    const uint32_t dwFilter = reinterpret_cast<uintptr_t>(CurrentFilter());
    Check(InPlugin(dwFilter), "top-level filter replaced by one in the plugin's image", "0x" + Hex(dwFilter));
}

// The game's bytes put back, to see whether anything of the plugin writes them again.
void RestoreOriginalSite()
{
    WriteCode(SCRIPT_COMMAND_SITE, ORIGINAL_SITE_BYTES, sizeof ORIGINAL_SITE_BYTES);
}

bool SiteAndFilterUntouched()
{
    return memcmp(&At<uint8_t>(SCRIPT_COMMAND_SITE), ORIGINAL_SITE_BYTES, 7) == 0 && CurrentFilter() == HostFilter;
}

// The plugin's entry called as the loader would, with the reasons other than process attach.
void CallEntryWithOtherReasons()
{
    using EntryPoint = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);
    auto* pEntry = reinterpret_cast<EntryPoint>(reinterpret_cast<uint8_t*>(g_hPlugin) +
                                                NtHeaders(g_hPlugin).OptionalHeader.AddressOfEntryPoint);
    for (DWORD dwReason : { DLL_PROCESS_DETACH, DLL_THREAD_ATTACH, DLL_THREAD_DETACH }) {
        const BOOL bResult = pEntry(g_hPlugin, dwReason, nullptr);
        Check(bResult == TRUE && SiteAndFilterUntouched(),
              "reason " + std::to_string(dwReason) + " returned TRUE, site and filter untouched",
              "returned " + std::to_string(bResult) + ", site " + BytesAt(SCRIPT_COMMAND_SITE, 7));
    }
}

DWORD WINAPI DoNothing(LPVOID)
{
    return 0;
}

void StartAndEndThread()
{
    HANDLE hThread = CreateThread(nullptr, 0, DoNothing, nullptr, 0, nullptr);
    WaitForSingleObject(hThread, INFINITE);
    CloseHandle(hThread);
    Check(SiteAndFilterUntouched(), "a thread's start and end left site and filter untouched",
          "site " + BytesAt(SCRIPT_COMMAND_SITE, 7));
}

void FreePlugin(int nTimes)
{
    const uint32_t dwHook = At<uint32_t>(SCRIPT_COMMAND_SITE + 1);
    for (int i = 0; i < nTimes; ++i)
        FreeLibrary(g_hPlugin);
    HMODULE hStill = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(dwHook)), &hStill);
    Check(hStill == g_hPlugin, "plugin still loaded after " + std::to_string(nTimes) + " FreeLibrary calls");
}

void* __cdecl RefusingMalloc(size_t nSize)
{
    printf("malloc(%u) refused\n", static_cast<unsigned>(nSize));
    return nullptr;
}

// The plugin's malloc, through its import table, fails from now on.
void RefuseHeapToPlugin()
{
    auto* pBase = reinterpret_cast<uint8_t*>(g_hPlugin);
    const IMAGE_DATA_DIRECTORY& imports = NtHeaders(g_hPlugin).OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    auto* pDesc = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(pBase + imports.VirtualAddress);
    for (; pDesc->Name != 0; ++pDesc) {
        if (_stricmp(reinterpret_cast<char*>(pBase + pDesc->Name), "msvcrt.dll") != 0)
            continue;
        auto* pNames = reinterpret_cast<IMAGE_THUNK_DATA32*>(pBase + pDesc->OriginalFirstThunk);
        auto* pSlots = reinterpret_cast<IMAGE_THUNK_DATA32*>(pBase + pDesc->FirstThunk);
        for (size_t i = 0; pNames[i].u1.AddressOfData != 0; ++i) {
            if (IMAGE_SNAP_BY_ORDINAL32(pNames[i].u1.Ordinal))
                continue;
            auto* pName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(pBase + pNames[i].u1.AddressOfData);
            if (strcmp(reinterpret_cast<char*>(pName->Name), "malloc") != 0)
                continue;
            DWORD dwOld;
            VirtualProtect(&pSlots[i], sizeof pSlots[i], PAGE_READWRITE, &dwOld);
            pSlots[i].u1.Function = reinterpret_cast<uintptr_t>(&RefusingMalloc);
            VirtualProtect(&pSlots[i], sizeof pSlots[i], dwOld, &dwOld);
            printf("PASS the plugin's malloc refuses from now on\n");
            return;
        }
    }
    SetupFailed("find the plugin's import of malloc from msvcrt.dll");
}

// Reading a parameter slot faults from now on.
void LockSlots()
{
    DWORD dwOld;
    if (!VirtualProtect(&At<uint8_t>(SCRIPT_PARAMS), 20, PAGE_NOACCESS, &dwOld))
        SetupFailed("lock the parameter slots");
}

// A window of the game with an empty title, on top of every other.
void OpenEmptyTitledWindow()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ScmcrashHostWindow";
    RegisterClassA(&wc);
    HWND hWnd = CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 320, 200,
                                nullptr, nullptr, wc.hInstance, nullptr);
    if (hWnd == nullptr)
        SetupFailed("open a window with an empty title");
    printf("PASS window with an empty title opened\n");
}

BOOL CALLBACK NoteDialog(HWND hWnd, LPARAM lParam)
{
    char szClass[16] = {};
    GetClassNameA(hWnd, szClass, sizeof szClass);
    if (strcmp(szClass, "#32770") == 0)
        *reinterpret_cast<bool*>(lParam) = true;
    return TRUE;
}

DWORD WINAPI CrashOnceTheBoxIsOpen(LPVOID pMainThread)
{
    const DWORD dwMainThread = static_cast<DWORD>(reinterpret_cast<uintptr_t>(pMainThread));
    for (bool bOpen = false; !bOpen; Sleep(20))
        EnumThreadWindows(dwMainThread, NoteDialog, reinterpret_cast<LPARAM>(&bOpen));
    printf("second thread crashes while the box is open\n");
    __builtin_trap();
}

void StartSecondCrasher()
{
    void* pMainThread = reinterpret_cast<void*>(static_cast<uintptr_t>(GetCurrentThreadId()));
    CloseHandle(CreateThread(nullptr, 0, CrashOnceTheBoxIsOpen, pMainThread, 0, nullptr));
}

// ---- Cases ----------------------------------------------------------------------------------

void CrashCamera()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "intro\0\0\0");
    SetSlots(4, 105, Bits(2488.5f), Bits(-1666.75f), Bits(13.25f));
    RunCommand(THREAD_INTRO, 0x0001);
    RunCommand(THREAD_INTRO, 0x00A5);
    RunCommand(THREAD_INTRO, 0x009A);
    CrashAtCamera();
}

void CrashNoCommandYet()
{
    LoadPlugin();
    CrashAtCamera();
}

void CrashScriptParsing()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "main\0\0\0\0");
    SetSlots(7, 0, 0, 0, 0);
    RunCommand(THREAD_INTRO, 0x0002);
    Crash(Fault::JUMP_ONLY, { 0x00000000, 0x00000001, 0x00000002, THREAD_INTRO + 1, 0x00000003, THREAD_INTRO, 0x00000004,
                              0x00EFFD10, 0x00EFFD00, EFLAGS_PLAIN });
}

void CrashInexistentOpcode()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "nuva\0\0\0\0");
    RunCommand(THREAD_INTRO, 0x0A8C);
    Crash(Fault::JUMP_ONLY, { 0x0000FFFF, 0x00000A8C, 0x00000000, THREAD_INTRO, 0x0000FFFF, THREAD_INTRO, 0x00000000,
                              0x00EFFD10, 0x00EFFD00, EFLAGS_PLAIN });
}

void CrashIllegalInstruction()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "carshop\0");
    SetSlots(0, 0, 0, 0, 0);
    RunCommand(THREAD_INTRO, 0x00A5);
    Crash(Fault::ILLEGAL_INSTRUCTION, { 0x004C9691, 0x00000190, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
                                        THREAD_INTRO, 0x00EFFE00, 0x00EFFDF0, EFLAGS_PLAIN });
}

void CrashDivideByZero()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "garage\0\0");
    RunCommand(THREAD_INTRO, 0x00A6);
    SetSlots(0xFFFFFFFF, 0, 0, 0, 0);
    Crash(Fault::DIVIDE_BY_ZERO, { 0x006D1136, 0x00000064, 0x00000001, 0x00000000, 0x00000000, MODEL_INFO_400,
                                   0x00000002, 0x00EFFE00, 0x00EFFDF0, EFLAGS_PLAIN });
}

void CrashOverflowTrap()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "heli\0\0\0\0");
    RunCommand(THREAD_INTRO, 0x00A7);
    SetSlots(3, Bits(0.5f), Bits(-2.0f), Bits(100.0f), 0);
    Crash(Fault::OVERFLOW_TRAP, { 0x00749B7A, 0x00000001, 0x00000002, 0x00000003, 0x00871680, 0x00000005,
                                  0x00000006, 0x00EFFE00, 0x00EFFDF0, EFLAGS_OVERFLOW });
}

void CrashBreakpoint()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "wanted\0\0");
    RunCommand(THREAD_INTRO, 0x0001);
    Crash(Fault::BREAKPOINT, { 0x005F87AA, 0x00000ABC, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
                               0x00000000, 0x00EFFE00, 0x00EFFDF0, EFLAGS_PLAIN });
}

void HookName3()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "abc\0GARB");
    RunCommand(THREAD_INTRO, 0x0001);
    CrashUnknown();
}

void HookName8()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "abcdefgh");
    RunCommand(THREAD_INTRO, 0x0001);
    CrashUnknown();
}

void HookNameEmpty()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "\0xyzxyzx");
    RunCommand(THREAD_INTRO, 0x0001);
    CrashUnknown();
}

void HookShorterNameAfterLonger()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "abcdefgh");
    RunCommand(THREAD_INTRO, 0x0001);
    SetThread(THREAD_INTRO, "xy\0\0\0\0\0\0");
    RunCommand(THREAD_INTRO, 0x0001);
    CrashUnknown();
}

void HookTwoThreads()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "first\0\0\0");
    SetThread(THREAD_OTHER, "second\0\0");
    SetSlots(0xFFFFFFFF, 0, 0, 0, 0);
    RunCommand(THREAD_INTRO, 0x0002);
    RunCommand(THREAD_OTHER, 0x00A6);
    CrashUnknown();
}

void HookOpcodeTopBit()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "topbit\0\0");
    SetSlots(1, 2, 3, 4, 5);
    RunCommand(THREAD_INTRO, 0x80A5);
    CrashUnknown();
}

void HookCounterWrap()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "count\0\0\0");
    SetCounter(0xFFFE);
    SetCounterNeighbours(0xCAFE, 0xBEEF);
    RunCommand(THREAD_INTRO, 0x0001);
    RunCommand(THREAD_INTRO, 0x0001);
    RunCommand(THREAD_INTRO, 0x0003);
    CrashUnknown();
}

void StartupPatch()
{
    Check(memcmp(&At<uint8_t>(SCRIPT_COMMAND_SITE), ORIGINAL_SITE_BYTES, 7) == 0, "site holds the game's bytes before loading");
    LoadPlugin();
    CheckPatch();
    CheckSiteProtection(SITE_PROTECTION);
    SetThread(THREAD_INTRO, "start\0\0\0");
    RunCommand(THREAD_INTRO, 0x0001);
    CrashUnknown();
}

void StartupReadOnlySite()
{
    SetSiteProtection(PAGE_READONLY);
    LoadPlugin();
    CheckPatch();
    CheckSiteProtection(PAGE_READONLY);
}

void StartupRelocated()
{
    ReservePreferredBase();
    LoadPlugin();
    CheckRelocated();
    CheckPatch();
    CheckFilterIsPlugin();
    SetThread(THREAD_INTRO, "moved\0\0\0");
    RunCommand(THREAD_INTRO, 0x0001);
    CrashUnknown();
}

void StartupPreviousFilter()
{
    InstallHostFilter();
    LoadPlugin();
    CheckFilterIsPlugin();
    SetThread(THREAD_INTRO, "filter\0\0");
    RunCommand(THREAD_INTRO, 0x0001);
    CrashUnknown();
}

void StartupOtherReasons()
{
    LoadPlugin();
    RestoreOriginalSite();
    InstallHostFilter();
    CallEntryWithOtherReasons();
    StartAndEndThread();
}

void DeliveryPlainCrash()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "deliver\0");
    RunCommand(THREAD_INTRO, 0x0001);
    CrashUnknown();
}

void DeliveryOwnerWindow()
{
    OpenEmptyTitledWindow();
    DeliveryPlainCrash();
}

void MendUnload()
{
    LoadPlugin();
    FreePlugin(3);
    SetThread(THREAD_INTRO, "unload\0\0");
    RunCommand(THREAD_INTRO, 0x0001);
    RunCommand(THREAD_INTRO, 0x0003);
    CrashUnknown();
}

void MendSecondThread()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "intro\0\0\0");
    RunCommand(THREAD_INTRO, 0x0001);
    StartSecondCrasher();
    CrashAtCamera();
}

void MendFaultInFilter()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "locked\0\0");
    RunCommand(THREAD_INTRO, 0x0002);
    LockSlots();
    Crash(Fault::ILLEGAL_INSTRUCTION, { 0x00465F3F, 0, 0, 0, 0, THREAD_INTRO, 0, 0x00EFFE00, 0x00EFFDF0, EFLAGS_PLAIN });
}

void MendNoHeap()
{
    LoadPlugin();
    RefuseHeapToPlugin();
    SetThread(THREAD_INTRO, "noheap\0\0");
    RunCommand(THREAD_INTRO, 0x0001);
    CrashAtCamera();
}

void FormatExponents()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "format\0\0");
    RunCommand(THREAD_INTRO, 0x009A);
    SetSlots(7, static_cast<uint32_t>(-8), Bits(1e10f), Bits(1e-5f), 0x7F800000);
    CrashUnknown();
}

void FormatSpecialValues()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "format\0\0");
    RunCommand(THREAD_INTRO, 0x00A7);
    SetSlots(0x80000000, 0xFF800000, 0x7FC00000, Bits(123456789.0f), 0);
    CrashUnknown();
}

void FormatPlainValues()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "format\0\0");
    RunCommand(THREAD_INTRO, 0x00A5);
    SetSlots(0, Bits(0.0001f), Bits(100000.0f), Bits(1000000.0f), 0);
    CrashUnknown();
}

// ---- Cases of the extended section and the dump -------------------------------------------

constexpr uint32_t PLUGIN_CALL_SITE = 0x00480000;   // game code that calls into another plugin
constexpr uint32_t CRASH_DLL_BASE   = 0x30000000;   // the crash DLL's preferred base, kept free here
constexpr uint32_t PRIVATE_BLOCK    = 0x06000000;   // private memory outside every module, as the heap's
constexpr uint32_t UNREADABLE_STACK = 0x00E00000;   // 64 KiB of the crash stack made unreadable
constexpr uint32_t SHORT_STACK_LEFT = 0x6000;       // what is left of the stack below the crash's ESP
constexpr uint32_t UNKNOWN_CRASH_ESP = 0x00EFFEF0;  // the ESP of CrashUnknown

// The faulting thread's id and an older dump that the crash must not leave behind, for the checks
// that read the files after the crash.
void PrepareDumpChecks()
{
    FILE* pThread = fopen("crash-thread.txt", "w");
    FILE* pStale = fopen("errordump.dmp", "w");
    if (pThread == nullptr || pStale == nullptr)
        SetupFailed("write crash-thread.txt and an older errordump.dmp");
    fprintf(pThread, "%lu\n", GetCurrentThreadId());
    fputs("an older dump, not of this crash\n", pStale);
    fclose(pThread);
    fclose(pStale);
}

// The second DLL of the tests, from this program's folder, at its preferred base.
uint32_t LoadCrashDll()
{
    char szPath[MAX_PATH];
    const DWORD dwLength = GetModuleFileNameA(nullptr, szPath, sizeof szPath);
    char* pszName = dwLength != 0 && dwLength < sizeof szPath ? strrchr(szPath, '\\') : nullptr;
    if (pszName == nullptr || strlen(szPath) + 24 > sizeof szPath)
        SetupFailed("find this program's folder");
    strcpy(pszName + 1, "scmcrash_crash_dll.dll");
    HMODULE hDll = LoadLibraryA(szPath);
    FARPROC pCrash = hDll != nullptr ? GetProcAddress(hDll, "CrashInDll") : nullptr;
    if (pCrash == nullptr)
        SetupFailed("load the crash DLL");
    Check(reinterpret_cast<uintptr_t>(hDll) == CRASH_DLL_BASE, "crash DLL loaded at its base",
          "0x" + Hex(reinterpret_cast<uintptr_t>(hDll)));
    return reinterpret_cast<uintptr_t>(pCrash);
}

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

// Another build of the game: other bytes at the script-command site before the plugin loads.
void ExtendedOtherBuild()
{
    static const uint8_t OTHER_BUILD_BYTES[7] = { 0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x08, 0x90 };
    WriteCode(SCRIPT_COMMAND_SITE, OTHER_BUILD_BYTES, sizeof OTHER_BUILD_BYTES);
    LoadPlugin();
    CheckPatch();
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

const DoubleCase g_cases[] = {
    { "crash.camera", CrashCamera },
    { "crash.no_command_yet", CrashNoCommandYet },
    { "crash.script_parsing", CrashScriptParsing },
    { "crash.inexistent_opcode", CrashInexistentOpcode },
    { "crash.illegal_instruction", CrashIllegalInstruction },
    { "crash.divide_by_zero", CrashDivideByZero },
    { "crash.overflow_trap", CrashOverflowTrap },
    { "crash.breakpoint", CrashBreakpoint },
    { "hook.name_3", HookName3 },
    { "hook.name_8", HookName8 },
    { "hook.name_empty", HookNameEmpty },
    { "hook.shorter_name_after_longer", HookShorterNameAfterLonger },
    { "hook.two_threads", HookTwoThreads },
    { "hook.opcode_top_bit", HookOpcodeTopBit },
    { "hook.counter_wrap", HookCounterWrap },
    { "startup.patch", StartupPatch },
    { "startup.read_only_site", StartupReadOnlySite },
    { "startup.relocated", StartupRelocated },
    { "startup.previous_filter", StartupPreviousFilter },
    { "startup.other_reasons", StartupOtherReasons },
    { "delivery.old_longer_file", DeliveryPlainCrash },
    { "delivery.file_is_directory", DeliveryPlainCrash },
    { "delivery.no_empty_titled_window", DeliveryPlainCrash },
    { "delivery.owner_window", DeliveryOwnerWindow },
    { "mend.unload", MendUnload },
    { "mend.second_thread", MendSecondThread },
    { "mend.fault_in_filter", MendFaultInFilter },
    { "mend.no_heap", MendNoHeap },
    { "format.exponents", FormatExponents },
    { "format.special_values", FormatSpecialValues },
    { "format.plain_values", FormatPlainValues },
    { "extended.dll_fault", ExtendedDllFault },
    { "extended.private_memory", ExtendedPrivateMemory },
    { "extended.other_build", ExtendedOtherBuild },
    { "extended.short_stack", ExtendedShortStack },
    { "extended.esp_unreadable", ExtendedEspUnreadable },
    { "extended.stack_cut", ExtendedStackCut },
    { "nodump.plain_crash", NodumpPlainCrash },
    { "demo", CrashCamera },   // scripts/demo.sh: the steps of crash.camera, which the driver checks
};

} // namespace

int main(int argc, char** argv)
{
    setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc != 3) {
        printf("usage: %s PLUGIN CASE\n", argv[0]);
        return EXIT_SETUP_FAILED;
    }
    g_szPluginPath = argv[1];
    PrepareHostMemory();
    return RunNamedCase(g_cases, argv[2]);
}
