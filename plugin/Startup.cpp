// The plugin's entry: on process attach it takes the host's script-command site for the hook (or
// chains with another module's hook there), prepares the report and installs the crash filter with
// the crash path's jobs, and starts the freeze watch. Nothing is undone later; the plugin stays
// loaded for good.
#include <windows.h>

#include <cstdint>

#include "plugin/ScriptCommandHook.h"
#include "plugin/SitePatch.h"
#include "win/CrashFilter.h"
#include "win/FilterKeeper.h"
#include "win/FreezeWatch.h"
#include "win/Report.h"

namespace {

// Twice a second until a crash, on the report thread: the filter and the script site, each taken
// back when another module took it.
void KeepWatch()
{
    ReclaimTopLevelFilter();
    KeepScriptCommandSite();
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

    auto Address = [](void (*pEntry)()) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pEntry)); };
    TakeScriptCommandSite({ Address(ScriptCommandHook), Address(ScriptCommandChain), Address(ScriptCommandChainEax) }, &g_commandHistory);
    const HookRecords hook = { &g_lastCommand, &g_commandHistory, &g_siteWatch };
    PrepareReport(hook);
    InstallCrashFilter({ .pKeepWatch = KeepWatch, .pReport = ReportCrash, .pDump = WriteCrashDump,
                         .pAfterDump = AppendCrashSymbols, .pDumpFaulted = NoteDumpFault });
    StartFreezeWatch(hook, { .pWriteReport = WriteFreezeReport, .pWithdrawReport = WithdrawFreezeReport });
    return TRUE;
}
