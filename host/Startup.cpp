// The plugin's entry: on process attach it patches the host's script-command site to call the hook
// and installs the crash filter. Nothing is undone later; the plugin stays loaded for good.
#include <windows.h>

#include <cstdint>

#include "host/HostContract.h"
#include "host/ScriptCommandHook.h"
#include "report/CrashFilter.h"
#include "report/CrashSnapshot.h"

namespace {

// The seven bytes of the site share one page, so lifting the protection of its first byte makes
// all of them readable.
static_assert(SCRIPT_COMMAND_SITE / 4096 == (SCRIPT_COMMAND_SITE + SITE_BYTE_COUNT - 1) / 4096);

// Writes one value of 1, 2 or 4 bytes into host code with the page protection lifted for the write.
// The first write of start-up also records the site's bytes before any of them is replaced.
void PatchHostMemory(void* pTarget, uint32_t dwValue, int nSize, bool bRecordSite = false)
{
    DWORD dwProtect[2];
    // Not the expected host (the site unmapped or its protection fixed): write nothing, never fault.
    if (!VirtualProtect(pTarget, nSize, PAGE_EXECUTE_READWRITE, &dwProtect[0]))
        return;
    if (bRecordSite)
        g_siteRecord = SiteRecordOf(static_cast<const uint8_t*>(pTarget));

    switch (nSize) {
    case 1:
        *static_cast<uint8_t*>(pTarget) = static_cast<uint8_t>(dwValue);
        break;
    case 2:
        *static_cast<uint16_t*>(pTarget) = static_cast<uint16_t>(dwValue);
        break;
    case 4:
        *static_cast<uint32_t*>(pTarget) = dwValue;
        break;
    default:
        break;
    }

    VirtualProtect(pTarget, nSize, dwProtect[0], &dwProtect[1]);
}

void* HostAddress(uint32_t dwAddress)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(dwAddress));
}

// The site must lie in the image of the process's own executable. In a process that is not the
// game, that address may hold a heap or a stack, and seven bytes written there would corrupt it.
bool SiteInHostImage()
{
    MEMORY_BASIC_INFORMATION mbi;
    return VirtualQuery(HostAddress(SCRIPT_COMMAND_SITE), &mbi, sizeof mbi) == sizeof mbi
        && mbi.Type == MEM_IMAGE && mbi.AllocationBase == GetModuleHandleA(nullptr);
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD dwReason, LPVOID)
{
    if (dwReason != DLL_PROCESS_ATTACH)
        return TRUE;

    // The patched site and the filter point into this module: a FreeLibrary must not unmap it.
    HMODULE hSelf;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCSTR>(&DllMain), &hSelf);

    // mov eax, ScriptCommandHook; call eax
    if (SiteInHostImage()) {
        PatchHostMemory(HostAddress(SCRIPT_COMMAND_SITE), 0xB8, 1, true);
        PatchHostMemory(HostAddress(SCRIPT_COMMAND_SITE + 1),
                        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&ScriptCommandHook)), 4);
        PatchHostMemory(HostAddress(SCRIPT_COMMAND_SITE + 5), 0xD0FF, 2);
    }

    SetUnhandledExceptionFilter(CrashReportFilter);
    return TRUE;
}
