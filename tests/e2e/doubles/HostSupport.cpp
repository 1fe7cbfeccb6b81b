/*
 * Gives the steps their footing: output of results, memory at fixed addresses with its page
 * protection, and facts read from PE headers. PrepareHostMemory has to run before steps that write
 * game data or call the site, and InPlugin needs g_hPlugin set by a successful load. Failed checks
 * let the run continue, whereas SetupFailed ends the process.
 */
#include "HostSupport.h"

#include <cstdio>
#include <cstring>

const char* g_szPluginPath;
HMODULE g_hPlugin;
// Volatile because machine code written at run time stores it, which the compiler cannot see.
volatile uint32_t g_dwEspAtSiteReturn;

void Check(bool bOk, const std::string& sWhat, const std::string& sDetail)
{
    if (bOk)
        printf("PASS %s\n", sWhat.c_str());
    else
        printf("FAIL %s%s%s\n", sWhat.c_str(), sDetail.empty() ? "" : ": ", sDetail.c_str());
}

std::string Hex(uint32_t dwValue, int nDigits)
{
    char sz[16];
    // The width pads but does not cut: with two digits 0x20 gives 20 and 0x104 gives 104.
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

// The page stays executable during the write, so other code on it can still run. Afterwards the
// whole page has dwProtection, whatever it had before.
void WriteCode(uint32_t dwAddress, const void* pBytes, size_t nSize, DWORD dwProtection)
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

namespace {

// The game's routine at the site: the seven bytes that the patch replaces, then code that shows the
// call came back at +7 by storing ESP there, and a return.
void WriteScriptCommandRoutine()
{
    // 7 replaced bytes, 2 of opcode, 4 of address and 1 for the return make 14.
    uint8_t bRoutine[14];
    memcpy(bRoutine, ORIGINAL_SITE_BYTES, 7);
    bRoutine[7] = 0x89;   // mov [g_dwEspAtSiteReturn], esp
    bRoutine[8] = 0x25;
    uint32_t dwMarker = reinterpret_cast<uintptr_t>(&g_dwEspAtSiteReturn);
    memcpy(&bRoutine[9], &dwMarker, 4);
    bRoutine[13] = 0xC3;  // ret
    WriteCode(SCRIPT_COMMAND_SITE, bRoutine, sizeof bRoutine);
}

} // namespace

// VirtualProtect commits nothing, so these ranges must already be committed in the process.
void PrepareHostMemory()
{
    DWORD dwOld;
    if (!VirtualProtect(&At<uint8_t>(HOST_DATA_BEGIN), HOST_DATA_END - HOST_DATA_BEGIN, PAGE_READWRITE, &dwOld))
        SetupFailed("make game data writable");
    if (!VirtualProtect(&At<uint8_t>(CRASH_STACK.dwBottom), CRASH_STACK.dwTop - CRASH_STACK.dwBottom, PAGE_READWRITE, &dwOld))
        SetupFailed("make the crash stack writable");
    WriteScriptCommandRoutine();
    for (uint32_t dwRef : { PROCESS_HANDLER_REF, ONE_COMMAND_HANDLER_REF })
        WriteCode(dwRef, &HANDLER_TABLE, sizeof HANDLER_TABLE);
    WriteImageWord(BUILD_WORD, BUILD_VALUE_V10_US);
}

void WriteImageWord(uint32_t dwAddress, uint32_t dwValue)
{
    DWORD dwOld;
    if (!VirtualProtect(&At<uint8_t>(dwAddress), 4, PAGE_READWRITE, &dwOld))
        SetupFailed("make a word of the game's image writable");
    At<uint32_t>(dwAddress) = dwValue;
    // Puts back the protection found, unlike WriteCode, which sets a given one.
    VirtualProtect(&At<uint8_t>(dwAddress), 4, dwOld, &dwOld);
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
    // The first test keeps the unsigned subtraction from wrapping below the base; the end of the
    // image is excluded.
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
    // The current filter is returned only when another is set, so it is swapped for null and put
    // back; between the two calls none is installed.
    LPTOP_LEVEL_EXCEPTION_FILTER pFilter = SetUnhandledExceptionFilter(nullptr);
    SetUnhandledExceptionFilter(pFilter);
    return pFilter;
}

