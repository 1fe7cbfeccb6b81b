#include "plugin/SitePatch.h"

#include <windows.h>

#include <cstring>

#include "core/ExtendedSection.h"
#include "host/HostContract.h"
#include "win/CheckedRead.h"

namespace {

// The seven bytes share one page, so one protection change covers them all.
static_assert(SCRIPT_COMMAND_SITE / 4096 == (SCRIPT_COMMAND_SITE + SITE_BYTE_COUNT - 1) / 4096);

// The site must lie in the image of the process's own executable. In a process that is not the
// game, that address may hold a heap or a stack, and seven bytes written there would corrupt it.
bool SiteInHostImage()
{
    MEMORY_BASIC_INFORMATION mbi;
    return VirtualQuery(AddressPointer(SCRIPT_COMMAND_SITE), &mbi, sizeof mbi) == sizeof mbi && mbi.Type == MEM_IMAGE &&
           mbi.AllocationBase == GetModuleHandleA(nullptr);
}

// Replaces nBytes of code at pTarget, keeping the old bytes in pbOld, with the page protection lifted
// for the write only. False, with nothing written, when the protection cannot be changed.
bool PatchHostMemory(void* pTarget, const uint8_t* pbBytes, size_t nBytes, uint8_t* pbOld)
{
    DWORD dwProtect[2];
    // Not the expected host (the site unmapped or its protection fixed): write nothing, never fault.
    if (!VirtualProtect(pTarget, nBytes, PAGE_EXECUTE_READWRITE, &dwProtect[0]))
        return false;
    memcpy(pbOld, pTarget, nBytes);
    memcpy(pTarget, pbBytes, nBytes);
    VirtualProtect(pTarget, nBytes, dwProtect[0], &dwProtect[1]);
    FlushInstructionCache(GetCurrentProcess(), pTarget, nBytes);
    return true;
}

} // namespace

SiteRecord PatchScriptCommandSite(uint32_t dwHook)
{
    // mov eax, dwHook; call eax
    const uint8_t abCall[SITE_BYTE_COUNT] = { 0xB8,
                                              static_cast<uint8_t>(dwHook),
                                              static_cast<uint8_t>(dwHook >> 8),
                                              static_cast<uint8_t>(dwHook >> 16),
                                              static_cast<uint8_t>(dwHook >> 24),
                                              0xFF,
                                              0xD0 };
    uint8_t abOld[SITE_BYTE_COUNT];
    if (!SiteInHostImage() || !PatchHostMemory(AddressPointer(SCRIPT_COMMAND_SITE), abCall, sizeof abCall, abOld))
        return SiteRecord{ SiteState::NOT_READ, {} };
    return SiteRecordOf(abOld);
}
