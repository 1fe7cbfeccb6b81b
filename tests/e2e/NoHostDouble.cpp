// A process that is not the game: nothing is mapped at the game's script-command site. It loads
// scmcrash.asi, which must not crash it, and then crashes itself, which must still be reported.
//
//   scmcrash_no_host_double PLUGIN
//
// Its image ends at 0x00469000, one page below the site, inside the site's 64 KiB allocation
// granule: nothing else can be placed in the rest of that granule, so the site stays unmapped. In
// an ordinary layout the process heap or a stack of the platform lies there.
#include <windows.h>

#include <cstdio>

#include "MachineCode.h"

namespace {

constexpr uint32_t SCRIPT_COMMAND_SITE = 0x00469FB0;
constexpr uint32_t SCRIPT_THREAD       = 0x00A8B5C0;   // an address in the game's script-thread area
constexpr CrashStack CRASH_STACK       = { 0x00401000, 0x00440000 };   // the image below its code
constexpr DWORD EXIT_SETUP_FAILED = 2;

bool SiteIsFree()
{
    MEMORY_BASIC_INFORMATION mbi;
    VirtualQuery(reinterpret_cast<void*>(SCRIPT_COMMAND_SITE), &mbi, sizeof mbi);
    return mbi.State == MEM_FREE;
}

void Check(bool bOk, const char* szWhat)
{
    printf("%s %s\n", bOk ? "PASS" : "FAIL", szWhat);
}

} // namespace

int main(int argc, char** argv)
{
    setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc != 2) {
        printf("usage: %s PLUGIN\n", argv[0]);
        return EXIT_SETUP_FAILED;
    }

    DWORD dwOld;
    if (!VirtualProtect(reinterpret_cast<void*>(CRASH_STACK.dwBottom), CRASH_STACK.dwTop - CRASH_STACK.dwBottom,
                        PAGE_READWRITE, &dwOld)) {
        printf("FAIL make the crash stack writable (error %lu)\n", GetLastError());
        return EXIT_SETUP_FAILED;
    }

    Check(SiteIsFree(), "nothing mapped at the script-command site");
    Check(LoadLibraryA(argv[1]) != nullptr, "plugin loaded");
    Check(SiteIsFree(), "still nothing mapped at the script-command site");

    // The game's "inexistent opcode" crash: the diagnosis needs no game memory.
    CrashWith({ 0x0000FFFF, 0x00000000, 0x00000000, SCRIPT_THREAD, 0x0000FFFF, 0x00000000, 0x00000000,
                0x0043FD10, 0x0043FD00, 0x00000202 },
              CRASH_STACK);
}
