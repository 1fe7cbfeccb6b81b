#include "DumpCases.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "HostSteps.h"

namespace {

constexpr uint32_t CALL_SITE = 0x00490000;          // game code: a call, whose return address the stack holds
constexpr uint32_t CALL_RETURN = CALL_SITE + 5;
constexpr uint32_t UNKNOWN_ESP = 0x00EFFEF0;        // the ESP of CrashUnknown
constexpr uint32_t DEEP_ESP = 0x00D00000;           // 2 MiB below the crash stack's top
constexpr uint32_t SCAN_BOUND = 1024 * 1024;        // how far the section's scan reads from ESP
constexpr size_t MORE_FRAMES_THAN_KEPT = 40;        // the section keeps 32
constexpr uint32_t RICHEST_ACCEPTED = 0x00000800;   // the one type that the refusing writer accepts

void WriteReturnSite()
{
    static const uint8_t CALL_REL32[5] = { 0xE8, 0x00, 0x00, 0x00, 0x00 };
    WriteCode(CALL_SITE, CALL_REL32, sizeof CALL_REL32);
}

[[noreturn]] void CrashUnknownWithEsp(uint32_t dwEsp)
{
    Crash(Fault::WRITE_TO_NULL, { 0x00401234, 0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555,
                                  0x66666666, 0x00EFFF00, dwEsp, EFLAGS_PLAIN });
}

// ---- The dump writer refusing the richer types -------------------------------------------------

using WriteDumpFunction = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, DWORD, void*, void*, void*);
WriteDumpFunction g_pRealWriteDump;
bool g_bLeaveBytes;   // a refused type leaves bytes in the file, as a writer that gave up half-way

// More than the accepted dump takes (2.6 MB), so that any of them left would lie past its end. Their
// bytes run i * 151 + 17, for the driver to look for; they are made in memory that is gone again
// before the crash, so that the dump's copies of memory cannot hold them.
constexpr DWORD LEFTOVER_BYTES = 4 * 1024 * 1024;
constexpr DWORD LEFTOVER_CHUNK = 64 * 1024;

void LeaveBytes(HANDLE hFile)
{
    auto* pbChunk = static_cast<uint8_t*>(VirtualAlloc(nullptr, LEFTOVER_CHUNK, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (pbChunk == nullptr)
        SetupFailed("allocate the bytes that a refused type leaves");
    for (DWORD i = 0; i < LEFTOVER_CHUNK; ++i)
        pbChunk[i] = static_cast<uint8_t>(i * 151 + 17);
    DWORD dwTotal = 0;
    DWORD dwWritten = 0;
    while (dwTotal < LEFTOVER_BYTES && WriteFile(hFile, pbChunk, LEFTOVER_CHUNK, &dwWritten, nullptr) &&
           dwWritten == LEFTOVER_CHUNK)
        dwTotal += dwWritten;
    VirtualFree(pbChunk, 0, MEM_RELEASE);
    printf("MiniDumpWriteDump wrote %lu bytes before it gave up\n", dwTotal);
}

BOOL WINAPI RefuseRicherTypes(HANDLE hProcess, DWORD dwProcess, HANDLE hFile, DWORD dwType, void* pException,
                              void* pStreams, void* pCallback)
{
    if ((dwType & ~RICHEST_ACCEPTED) != 0) {
        if (g_bLeaveBytes)
            LeaveBytes(hFile);
        printf("MiniDumpWriteDump refused type 0x%08lX\n", dwType);
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    printf("MiniDumpWriteDump accepted type 0x%08lX\n", dwType);
    return g_pRealWriteDump(hProcess, dwProcess, hFile, dwType, pException, pStreams, pCallback);
}

FARPROC WINAPI HandOutRefusingWriter(HMODULE hModule, LPCSTR szName)
{
    FARPROC pFound = GetProcAddress(hModule, szName);
    if (reinterpret_cast<uintptr_t>(szName) <= 0xFFFF || strcmp(szName, "MiniDumpWriteDump") != 0 || pFound == nullptr)
        return pFound;
    g_pRealWriteDump = reinterpret_cast<WriteDumpFunction>(reinterpret_cast<void (*)()>(pFound));
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&RefuseRicherTypes));
}

// ---- The dump writer faulting inside itself ----------------------------------------------------

volatile uint8_t* volatile g_pbNowhere;   // null: the writer's store there faults

// As the platform's writer did on a broken PDB: it has begun the file, then faults in its own code.
BOOL WINAPI FaultInWriter(HANDLE, DWORD, HANDLE hFile, DWORD, void*, void*, void*)
{
    static const char BEGUN[] = "MDMP begun";
    DWORD dwWritten = 0;
    WriteFile(hFile, BEGUN, sizeof BEGUN, &dwWritten, nullptr);
    *g_pbNowhere = 0;
    return TRUE;
}

FARPROC WINAPI HandOutFaultingWriter(HMODULE hModule, LPCSTR szName)
{
    FARPROC pFound = GetProcAddress(hModule, szName);
    if (reinterpret_cast<uintptr_t>(szName) <= 0xFFFF || strcmp(szName, "MiniDumpWriteDump") != 0 || pFound == nullptr)
        return pFound;
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&FaultInWriter));
}

// ---- Two threads whose copies of code lie side by side -------------------------------------------

// The writer copies the 0x100 bytes around each thread's instruction: with the two threads at
// instructions 0x100 apart, the two copies touch without overlapping.
constexpr uint32_t SPIN_FIRST = 0x00492000;
constexpr uint32_t SPIN_SECOND = SPIN_FIRST + 0x100;
constexpr DWORD SPIN_START_MS = 5000;
volatile uint8_t g_abSpinning[2];

// mov byte [flag], 1, then jmp $ at dwSpin: the thread stays at dwSpin once its flag is set.
void StartSpinningThread(uint32_t dwSpin, volatile uint8_t* pbFlag)
{
    uint8_t abCode[9] = { 0xC6, 0x05, 0, 0, 0, 0, 0x01, 0xEB, 0xFE };
    const uint32_t dwFlag = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pbFlag));
    memcpy(abCode + 2, &dwFlag, sizeof dwFlag);
    WriteCode(dwSpin - 7, abCode, sizeof abCode);
    auto pStart = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(&At<uint8_t>(dwSpin - 7)));
    if (CreateThread(nullptr, 0, pStart, nullptr, 0, nullptr) == nullptr)
        SetupFailed("start a spinning thread");
}

void DumpAdjacentRanges()
{
    LoadPlugin();
    StartSpinningThread(SPIN_FIRST, &g_abSpinning[0]);
    StartSpinningThread(SPIN_SECOND, &g_abSpinning[1]);
    for (DWORD dwWaited = 0; (g_abSpinning[0] == 0 || g_abSpinning[1] == 0) && dwWaited < SPIN_START_MS; ++dwWaited)
        Sleep(1);
    Check(g_abSpinning[0] != 0 && g_abSpinning[1] != 0, "two threads stay at 0x00492000 and 0x00492100");
    CrashUnknown();
}

// ---- VirtualProtect refusing the site ----------------------------------------------------------

uint8_t g_abVirtualProtect[5];   // its first bytes, put back once the plugin has loaded

BOOL WINAPI RefuseTheSite(void* pAddress, SIZE_T nSize, DWORD dwProtection, DWORD* pdwOld)
{
    const uint32_t dwAddress = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pAddress));
    if (dwAddress <= SCRIPT_COMMAND_SITE + 6 && SCRIPT_COMMAND_SITE < dwAddress + nSize) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return VirtualProtectEx(GetCurrentProcess(), pAddress, nSize, dwProtection, pdwOld);
}

// Every caller's VirtualProtect, the loader's import of the plugin included, jumps to RefuseTheSite
// until PutBackVirtualProtect: a jmp rel32 over its first five bytes.
void RedirectVirtualProtect()
{
    auto* pEntry = reinterpret_cast<uint8_t*>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "VirtualProtect")));
    const uint32_t dwRelative = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&RefuseTheSite) -
                                                      (reinterpret_cast<uintptr_t>(pEntry) + 5));
    uint8_t abJump[5] = { 0xE9 };
    memcpy(&abJump[1], &dwRelative, 4);
    DWORD dwOld;
    if (pEntry == nullptr || !VirtualProtectEx(GetCurrentProcess(), pEntry, 5, PAGE_EXECUTE_READWRITE, &dwOld))
        SetupFailed("make VirtualProtect's entry writable");
    memcpy(g_abVirtualProtect, pEntry, 5);
    memcpy(pEntry, abJump, 5);
    FlushInstructionCache(GetCurrentProcess(), pEntry, 5);
    printf("PASS VirtualProtect refuses the script-command site from now on\n");
}

void PutBackVirtualProtect()
{
    auto* pEntry = reinterpret_cast<uint8_t*>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "VirtualProtect")));
    memcpy(pEntry, g_abVirtualProtect, 5);
    FlushInstructionCache(GetCurrentProcess(), pEntry, 5);
}

// ---- Another module as the process's executable ------------------------------------------------

constexpr uint32_t PEB_IMAGE_BASE = 8;   // the executable's base, in the process environment block

// The process's basic information, as ntdll's NtQueryInformationProcess gives it (class 0).
struct ProcessBasics {
    LONG nExitStatus;
    uint32_t dwPeb;
    ULONG_PTR aRest[4];
};
using QueryProcessFunction = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);

uint32_t& ExecutableBase()
{
    auto pQuery = reinterpret_cast<QueryProcessFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess")));
    ProcessBasics basics = {};
    if (pQuery == nullptr || pQuery(GetCurrentProcess(), 0, &basics, sizeof basics, nullptr) != 0)
        SetupFailed("find the process environment block");
    return At<uint32_t>(basics.dwPeb + PEB_IMAGE_BASE);
}

// ---- A copy of the crash DLL under another path ---------------------------------------------

// This program's folder, with the separator at its end.
std::wstring ThisProgramFolder()
{
    wchar_t wszExe[MAX_PATH];
    const DWORD dwLength = GetModuleFileNameW(nullptr, wszExe, MAX_PATH);
    if (dwLength == 0 || dwLength >= MAX_PATH)
        SetupFailed("find this program's folder");
    std::wstring sFolder(wszExe);
    sFolder.resize(sFolder.find_last_of(L'\\') + 1);
    return sFolder;
}

// Copies the crash DLL from this program's folder to the full path sCopy, making its folders,
// loads it and returns its CrashInDll.
uint32_t LoadCrashDllCopy(const std::wstring& sCopy)
{
    const std::wstring sFolder = ThisProgramFolder();
    for (size_t nSlash = sCopy.find(L'\\') + 1; (nSlash = sCopy.find(L'\\', nSlash)) != std::wstring::npos; ++nSlash)
        CreateDirectoryW(sCopy.substr(0, nSlash).c_str(), nullptr);
    if (!CopyFileW((sFolder + L"scmcrash_crash_dll.dll").c_str(), sCopy.c_str(), FALSE))
        SetupFailed("copy the crash DLL");
    HMODULE hDll = LoadLibraryW(sCopy.c_str());
    FARPROC pCrash = hDll != nullptr ? GetProcAddress(hDll, "CrashInDll") : nullptr;
    if (pCrash == nullptr)
        SetupFailed("load the copy of the crash DLL");
    printf("PASS the copy of the crash DLL loaded, from a path %s than MAX_PATH\n",
           sCopy.size() >= MAX_PATH ? "longer" : "no longer");
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pCrash));
}

// The game calls the DLL's function from CALL_SITE; the function faults.
[[noreturn]] void CrashInDllFromGame(uint32_t dwTarget)
{
    uint8_t abCall[5] = { 0xE8 };
    const uint32_t dwRelative = dwTarget - (CALL_SITE + sizeof abCall);
    memcpy(&abCall[1], &dwRelative, sizeof dwRelative);
    WriteCode(CALL_SITE, abCall, sizeof abCall);
    Crash(Fault::JUMP_ONLY, { CALL_SITE, 0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555, 0x66666666,
                              0x00EFFF00, 0x00EFFE00, EFLAGS_PLAIN });
}

// ---- Cases ----------------------------------------------------------------------------------

// Slots whose exact values lie halfway between two six-digit results: msvcrt's own "%g" would
// round each away from zero (2488.13 12345.3 100001).
void FormatTies()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "ties\0\0\0\0");
    RunCommand(THREAD_INTRO, 0x009A);
    SetSlots(4, 105, Bits(2488.125f), Bits(12345.25f), Bits(100000.5f));
    CrashUnknown();
}

// Ties with exponents, and one that carries into the next decade (msvcrt: -0.000976563
// 1.23457e+006 1e+006).
void FormatTiesExponents()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "ties\0\0\0\0");
    RunCommand(THREAD_INTRO, 0x00A7);
    SetSlots(3, Bits(-0.0009765625f), Bits(1234565.0f), Bits(9999995.0f), 0);
    CrashUnknown();
}

void DumpRicherTypesRefused()
{
    LoadPlugin();
    if (!ReplacePluginImport("KERNEL32.dll", "GetProcAddress", reinterpret_cast<const void*>(&HandOutRefusingWriter)))
        SetupFailed("find the plugin's import of GetProcAddress");
    printf("PASS the plugin's dump writer refuses every type but 0x%08X from now on\n", RICHEST_ACCEPTED);
    CrashUnknown();
}

void DumpWriterFaults()
{
    LoadPlugin();
    if (!ReplacePluginImport("KERNEL32.dll", "GetProcAddress", reinterpret_cast<const void*>(&HandOutFaultingWriter)))
        SetupFailed("find the plugin's import of GetProcAddress");
    printf("PASS the plugin's dump writer faults from now on\n");
    CrashUnknown();
}

void DumpRefusedLeftBytes()
{
    g_bLeaveBytes = true;
    DumpRicherTypesRefused();
}

// More likely return addresses on the stack than the section keeps, in the words from ESP up.
void ExtendedFrameLimit()
{
    LoadPlugin();
    WriteReturnSite();
    for (size_t i = 0; i < MORE_FRAMES_THAN_KEPT; ++i)
        At<uint32_t>(UNKNOWN_ESP + static_cast<uint32_t>(4 * i)) = CALL_RETURN;
    CrashUnknown();
}

// A return address three quarters of the scan's bound above ESP, which the scan finds, and one at
// the bound, which it does not read.
void ExtendedScanBound()
{
    LoadPlugin();
    WriteReturnSite();
    At<uint32_t>(DEEP_ESP + SCAN_BOUND / 4 * 3) = CALL_RETURN;
    At<uint32_t>(DEEP_ESP + SCAN_BOUND) = CALL_RETURN;
    CrashUnknownWithEsp(DEEP_ESP);
}

// Run in a time zone east of UTC.
void ZoneOffsetSign()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "zone\0\0\0\0");
    RunCommand(THREAD_INTRO, 0x0001);
    CrashUnknown();
}

// The site lies in the executable's image, but its protection cannot be changed: nothing is written.
void StartupProtectRefused()
{
    RedirectVirtualProtect();
    LoadPlugin();
    PutBackVirtualProtect();
    Check(memcmp(&At<uint8_t>(SCRIPT_COMMAND_SITE), ORIGINAL_SITE_BYTES, sizeof ORIGINAL_SITE_BYTES) == 0,
          "the site still holds the game's bytes", BytesAt(SCRIPT_COMMAND_SITE, 7));
    CheckSiteProtection(SITE_PROTECTION);
    CrashUnknown();
}

// While the plugin loads, the process's executable is another module (as GetModuleHandle(nullptr)
// and the loader see it): the site still lies in image memory, this program's, but not in the
// executable's image, and nothing is written.
void StartupSiteInOtherModule()
{
    const uint32_t dwOwnBase = ExecutableBase();
    ExecutableBase() = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(GetModuleHandleA("kernel32.dll")));
    Check(GetModuleHandleA(nullptr) == GetModuleHandleA("kernel32.dll"), "the executable is kernel32.dll from now on");
    LoadPlugin();
    ExecutableBase() = dwOwnBase;
    Check(memcmp(&At<uint8_t>(SCRIPT_COMMAND_SITE), ORIGINAL_SITE_BYTES, sizeof ORIGINAL_SITE_BYTES) == 0,
          "the site still holds the game's bytes", BytesAt(SCRIPT_COMMAND_SITE, 7));
    CheckSiteProtection(SITE_PROTECTION);
    CrashUnknown();
}

// A module whose folder and file name hold letters of no single code page.
void ExtendedNonAsciiPath()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "paths\0\0\0");
    RunCommand(THREAD_INTRO, 0x0001);
    CrashInDllFromGame(LoadCrashDllCopy(ThisProgramFolder() + L"модули ü\\crash_ß_日本.dll"));
}

// A module whose path is longer than the section's buffer for a name. It lies in a folder of its
// own at the drive's root, not below this program's, so that where the name is cut does not depend
// on the folder of the build.
void ExtendedLongPath()
{
    LoadPlugin();
    SetThread(THREAD_INTRO, "paths\0\0\0");
    RunCommand(THREAD_INTRO, 0x0001);
    const std::wstring sFolder(100, L'a');
    CrashInDllFromGame(LoadCrashDllCopy(L"C:\\long\\" + sFolder + L"\\" + sFolder + L"\\" + sFolder + L"\\crash.dll"));
}

const DoubleCase DUMP_CASES[] = {
    { "format.ties", FormatTies },
    { "format.ties_exponents", FormatTiesExponents },
    { "dump.richer_types_refused", DumpRicherTypesRefused },
    { "dump.refused_left_bytes", DumpRefusedLeftBytes },
    { "dump.writer_faults", DumpWriterFaults },
    { "dump.adjacent_ranges", DumpAdjacentRanges },
    { "extended.frame_limit", ExtendedFrameLimit },
    { "extended.scan_bound", ExtendedScanBound },
    { "extended.non_ascii_path", ExtendedNonAsciiPath },
    { "extended.long_path", ExtendedLongPath },
    { "zone.offset_sign", ZoneOffsetSign },
    { "startup.protect_refused", StartupProtectRefused },
    { "startup.site_in_other_module", StartupSiteInOtherModule },
};

} // namespace

std::span<const DoubleCase> DumpCases()
{
    return DUMP_CASES;
}
