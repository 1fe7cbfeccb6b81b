// Processes that are not the game. Each loads scmcrash.asi, which must leave the memory at the
// game's script-command site alone and must not crash the process, and then crashes itself, which
// must still be reported.
//
//   scmcrash_no_host_double PLUGIN CASE
//   scmcrash_private_site_double PLUGIN CASE
//   either of them --list-cases
//
// Both are built from this file; they differ in their layout, and each holds the one case that its
// layout is made for (E2E_PRIVATE_SITE_LAYOUT says which).
// - scmcrash_no_host_double: its image ends at 0x00469000, one page below the site, inside the
//   site's 64 KiB allocation granule: nothing else can be placed in the rest of that granule, so the
//   site stays unmapped.
// - scmcrash_private_site_double: its image ends well below the site's granule, which the platform
//   is free to fill with the process's own memory, as in an ordinary process (under Wine the main
//   thread's stack lies there, elsewhere a heap may). Where it leaves the granule free, the double
//   puts private memory there itself.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <span>

#include "DoubleCases.h"
#include "MachineCode.h"

namespace {

constexpr uint32_t SCRIPT_COMMAND_SITE = 0x00469FB0;
constexpr uint32_t SCRIPT_THREAD       = 0x00A8B5F0;   // a record of the game's thread array
constexpr uint32_t GRANULE             = 0x10000;      // the platform's allocation granularity
constexpr CrashStack CRASH_STACK       = { 0x00401000, 0x00440000 };   // the image below its code
constexpr uint8_t ORIGINAL_SITE_BYTES[7] = { 0x66, 0xFF, 0x05, 0xF4, 0x47, 0xA4, 0x00 };   // inc word [0x00A447F4]
constexpr size_t SITE_BYTE_COUNT = sizeof ORIGINAL_SITE_BYTES;
constexpr DWORD EXIT_SETUP_FAILED = 2;

const char* g_szPluginPath;

uint8_t* Site()
{
    return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(SCRIPT_COMMAND_SITE));
}

MEMORY_BASIC_INFORMATION SiteMemory()
{
    MEMORY_BASIC_INFORMATION mbi = {};
    VirtualQuery(Site(), &mbi, sizeof mbi);
    return mbi;
}

bool SiteIsFree()
{
    return SiteMemory().State == MEM_FREE;
}

void Check(bool bOk, const char* szWhat, const char* szDetail = "")
{
    if (bOk)
        printf("PASS %s\n", szWhat);
    else
        printf("FAIL %s%s%s\n", szWhat, szDetail[0] != '\0' ? ": " : "", szDetail);
}

[[noreturn]] void SetupFailed(const char* szWhat)
{
    printf("FAIL %s\n", szWhat);
    ExitProcess(EXIT_SETUP_FAILED);
}

void LoadPlugin()
{
    Check(LoadLibraryA(g_szPluginPath) != nullptr, "plugin loaded");
}

// The game's "inexistent opcode" crash: the diagnosis needs no game memory.
[[noreturn]] void CrashInexistentOpcode()
{
    CrashWith({ 0x0000FFFF, 0x00000000, 0x00000000, SCRIPT_THREAD, 0x0000FFFF, 0x00000000, 0x00000000,
                0x0043FD10, 0x0043FD00, 0x00000202 },
              CRASH_STACK);
}

// Committed private memory at the site: the process's own if the platform put some there, else a
// granule allocated here and holding the game's original bytes, which must not tempt the plugin.
void PrivateMemoryAtSite()
{
    if (SiteIsFree()) {
        void* pGranule = reinterpret_cast<void*>(static_cast<uintptr_t>(SCRIPT_COMMAND_SITE & ~(GRANULE - 1)));
        if (VirtualAlloc(pGranule, GRANULE, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE) != pGranule)
            SetupFailed("allocate private memory at the script-command site");
        memcpy(Site(), ORIGINAL_SITE_BYTES, SITE_BYTE_COUNT);
    }
    const MEMORY_BASIC_INFORMATION mbi = SiteMemory();
    const DWORD dwReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE;
    if (mbi.State != MEM_COMMIT || mbi.Type != MEM_PRIVATE || (mbi.Protect & dwReadable) == 0 ||
        (mbi.Protect & PAGE_GUARD) != 0) {
        char sz[128];
        snprintf(sz, sizeof sz,
                 "the script-command site is not readable private memory (state 0x%lX, type 0x%lX, protection 0x%lX)",
                 mbi.State, mbi.Type, mbi.Protect);
        SetupFailed(sz);
    }
    printf("PASS the script-command site is committed private memory\n");
}

// The site's bytes as hex. No std::string here: its code would grow .text past 0x00468000.
void FormatSiteBytes(char (&sz)[3 * SITE_BYTE_COUNT])
{
    for (size_t i = 0; i < SITE_BYTE_COUNT; ++i)
        snprintf(&sz[3 * i], sizeof sz - 3 * i, i + 1 < SITE_BYTE_COUNT ? "%02X " : "%02X", Site()[i]);
}

// ---- Cases ----------------------------------------------------------------------------------

void NoHostMemory()
{
    Check(SiteIsFree(), "nothing mapped at the script-command site");
    LoadPlugin();
    Check(SiteIsFree(), "still nothing mapped at the script-command site");
    CrashInexistentOpcode();
}

// Before the plugin checked where the site lies, it wrote its seven bytes into this memory.
void SiteInPrivateMemory()
{
    PrivateMemoryAtSite();
    char szBefore[3 * SITE_BYTE_COUNT];
    FormatSiteBytes(szBefore);
    const DWORD dwProtection = SiteMemory().Protect;
    LoadPlugin();
    char szAfter[3 * SITE_BYTE_COUNT];
    FormatSiteBytes(szAfter);
    char szDetail[128];
    snprintf(szDetail, sizeof szDetail, "bytes %s -> %s, protection 0x%lX -> 0x%lX", szBefore, szAfter, dwProtection,
             SiteMemory().Protect);
    Check(strcmp(szBefore, szAfter) == 0 && SiteMemory().Protect == dwProtection,
          "the site's 7 bytes and their protection unchanged", szDetail);
    CrashInexistentOpcode();
}

const DoubleCase NO_HOST_CASES[] = {
    { "mend.no_host_memory", NoHostMemory },
};

const DoubleCase PRIVATE_SITE_CASES[] = {
    { "mend.site_in_private_memory", SiteInPrivateMemory },
};

// Only the case of this program's layout: in the other layout its checks do not hold.
constexpr std::span<const DoubleCase> CASES = E2E_PRIVATE_SITE_LAYOUT ? std::span(PRIVATE_SITE_CASES)
                                                                      : std::span(NO_HOST_CASES);

} // namespace

int main(int argc, char** argv)
{
    setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc == 2 && strcmp(argv[1], LIST_CASES) == 0)
        return ListCases(CASES);
    if (argc != 3) {
        printf("usage: %s PLUGIN CASE\n       %s %s\n", argv[0], argv[0], LIST_CASES);
        return EXIT_SETUP_FAILED;
    }
    g_szPluginPath = argv[1];

    DWORD dwOld;
    if (!VirtualProtect(reinterpret_cast<void*>(CRASH_STACK.dwBottom), CRASH_STACK.dwTop - CRASH_STACK.dwBottom,
                        PAGE_READWRITE, &dwOld)) {
        printf("FAIL make the crash stack writable (error %lu)\n", GetLastError());
        return EXIT_SETUP_FAILED;
    }
    return RunNamedCase(CASES, argv[2]);
}
