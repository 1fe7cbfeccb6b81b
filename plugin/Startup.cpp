// The plugin's entry: on process attach it makes the record it shares with its watcher, takes the
// host's script-command site for the hook (or chains with another module's hook there), prepares
// the report, installs the crash filter with the crash path's jobs, starts the freeze watch and
// prepares the watcher. Nothing is undone later; the plugin stays loaded for good. In the watcher's
// own process it does nothing: the watch entry does all there.
#include <windows.h>

#include <cstdint>

#include "plugin/ScriptCommandHook.h"
#include "plugin/SitePatch.h"
#include "plugin/WatcherStart.h"
#include "win/CrashBox.h"
#include "win/CrashFilter.h"
#include "win/FilterKeeper.h"
#include "win/FreezeWatch.h"
#include "win/Report.h"

namespace {

// Twice a second until a crash, on the report thread: the filter and the script site, each taken
// back when another module took it; the watcher's record kept, the watcher started once, and the
// thread made ready for the box.
void KeepWatch()
{
    ReclaimTopLevelFilter();
    KeepScriptCommandSite();
    KeepWatchRecord();
    StartWatcherOnce();
    PrepareCrashBox();
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD dwReason, LPVOID pReserved)
{
    // Detach with pReserved set: the process ends through ExitProcess.
    if (dwReason == DLL_PROCESS_DETACH && pReserved != nullptr)
        MarkNormalEnd();
    if (dwReason != DLL_PROCESS_ATTACH || IsWatcherProcess())
        return TRUE;

    // The patched site and the filter point into this module: a FreeLibrary must not unmap it.
    HMODULE hSelf;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCSTR>(&DllMain), &hSelf);

    auto Address = [](void (*pEntry)()) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pEntry)); };
    g_pWatchRecord = MakeWatchRecord();
    TakeScriptCommandSite({ Address(ScriptCommandHook), Address(ScriptCommandChain), Address(ScriptCommandChainEax) },
                          &g_pWatchRecord->history);
    KeepWatchRecord();
    const HookRecords hook = { &g_pWatchRecord->lastCommand, &g_pWatchRecord->history, &g_siteWatch, g_pWatchRecord,
                               Address(ScriptCommandChainEax), Address(ScriptCommandHookEnd) };
    PrepareReport(hook);
    InstallCrashFilter({ .pKeepWatch = KeepWatch, .pReport = ReportCrash, .pDump = WriteCrashDump,
                         .pAfterDump = AppendCrashSymbols, .pDumpFaulted = NoteDumpFault });
    StartFreezeWatch(hook, { .pWriteReport = WriteFreezeReport, .pWithdrawReport = WithdrawFreezeReport });
    PrepareWatcher(hSelf);
    return TRUE;
}
