// The host double: stands in for the game. Its image covers the game's fixed addresses, where it
// puts the script-command routine, script threads and parameter slots; it loads scmcrash.asi as an
// ASI loader does, runs script commands through the real site and crashes in chosen ways.
//
//   scmcrash_host_double PLUGIN CASE
//   scmcrash_host_double --list-cases
//   scmcrash_host_double --hung-window PARENT_ID    (see CrashPathCases.h)
//
// Each case is a short list of steps (HostCases.h, made of HostSteps.h). Checks print PASS or FAIL
// lines, which the driver compares with the lines it expects; the crash report itself is read by
// the driver from the box and file.
#include <cstdio>
#include <cstring>
#include <vector>

#include "ChangingMemoryCases.h"
#include "CrashPathCases.h"
#include "DetailCases.h"
#include "DoubleCases.h"
#include "DumpCases.h"
#include "FreezeCases.h"
#include "HostCases.h"
#include "HostSupport.h"
#include "SiteCases.h"

namespace {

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
    { "detail.read_null", DetailReadNull },
    { "detail.write_module", DetailWriteModule },
    { "detail.execute_data", DetailExecuteData },
    { "detail.call_null", DetailCallNull },
    { "detail.cxx_throw", DetailCxxThrow },
    { "detail.cxx_unreadable", DetailCxxUnreadable },
    { "detail.hooked_call", DetailHookedCall },
    { "detail.patched_fault", DetailPatchedFault },
    { "detail.system_below_plugin", DetailSystemBelowPlugin },
    { "detail.registers", DetailRegisters },
    { "detail.memory", DetailMemory },
    { "detail.host_functions", DetailHostFunctions },
    { "detail.pdb_symbols", DetailPdbSymbols },
    { "detail.unloaded_code", DetailUnloadedCode },
    { "detail.broken_pdbs", DetailBrokenPdbs },
    { "nodump.plain_crash", NodumpPlainCrash },
    { "script.engine", ScriptEngine },
    { "script.corrupt", ScriptCorrupt },
    { "script.streamed", ScriptStreamed },
    { "script.demo", ScriptDemo },
    { "script.handles", ScriptHandles },
    { "script.mission_found", ScriptMissionFound },
    { "script.mission_changed", ScriptMissionChanged },
    { "site.mod_before", SiteModBefore },
    { "site.mod_after", SiteModAfter },
    { "site.unknown_form", SiteUnknownForm },
    { "site.stress", SiteStress },
    { "site.trampoline_before", SiteTrampolineBefore },
    { "site.trampoline_after", SiteTrampolineAfter },
    { "site.trampoline_two", SiteTrampolineTwo },
    { "site.put_back", SitePutBack },
    { "site.put_back_then_trampoline", SitePutBackThenTrampoline },
    { "site.process_replaced", SiteProcessReplaced },
    { "site.hooked_again_while_held", SiteHookedAgainWhileHeld },
    { "site.thread_parked_inside", SiteThreadParkedInside },
    { "demo", ScriptDemo },   // scripts/demo.sh: the steps of script.demo, which the driver checks
};

} // namespace

int main(int argc, char** argv)
{
    setvbuf(stdout, nullptr, _IONBF, 0);
    std::vector<DoubleCase> cases(std::begin(g_cases), std::end(g_cases));
    cases.insert(cases.end(), DumpCases().begin(), DumpCases().end());
    cases.insert(cases.end(), CrashPathCases().begin(), CrashPathCases().end());
    cases.insert(cases.end(), ChangingMemoryCases().begin(), ChangingMemoryCases().end());
    cases.insert(cases.end(), FreezeCases().begin(), FreezeCases().end());
    if (argc == 2 && strcmp(argv[1], LIST_CASES) == 0)
        return ListCases(cases);
    if (argc == 3 && strcmp(argv[1], "--hung-window") == 0)
        return RunHungWindow(argv[2]);
    if (argc != 3) {
        printf("usage: %s PLUGIN CASE\n       %s %s\n", argv[0], argv[0], LIST_CASES);
        return EXIT_SETUP_FAILED;
    }
    g_szPluginPath = argv[1];
    PrepareHostMemory();
    return RunNamedCase(cases, argv[2]);
}
