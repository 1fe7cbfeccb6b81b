/*
 * Names the module most likely to blame for a crash or freeze and writes the lines that say so.
 * ChooseCulprit tries the evidence in a fixed order and stops at the first hit, while
 * FindCommandAtCrash separately finds out whether the game's command routine was running.
 * ComposeCulprit joins the two results into a verdict, the last script command and an advice, with
 * a form of its own for the game's code, an unloaded module and a mod. Everything is read from the
 * snapshot, and nothing here changes it.
 */
#include "core/Culprit.h"

#include <cstring>

#include "core/DeadHandle.h"
#include "core/FreezeText.h"
#include "core/FunctionNames.h"
#include "core/HookOwners.h"
#include "core/ModuleKinds.h"
#include "core/Modules.h"
#include "core/ScriptLocation.h"
#include "core/TextFormat.h"

namespace {

// nullptr means either that no listed module holds the address or that the one that does is of a
// kind not to be blamed. ChooseCulprit has to tell these apart for EIP, so it asks FindModule
// again.
const ModuleEntry* CandidateAt(const CrashSnapshot& snap, uint32_t dwAddress)
{
    const ModuleEntry* pModule = FindModule(snap.aModules, snap.nModules, dwAddress);
    return pModule != nullptr && IsCandidate(KindOf(*pModule, snap)) ? pModule : nullptr;
}

// True from SCRIPT_PROCESS up to, but not including, SCRIPT_PROCESS_END. The build is not checked
// here, so code that words the result for the reader must check it first.
bool InCommandRoutine(uint32_t dwAddress)
{
    // One unsigned comparison covers both bounds, because an address below the start wraps to a
    // huge value. For a routine of 0x100 bytes, start + 0xFF passes, start + 0x100 fails, and
    // start - 1 gives 0xFFFFFFFF and fails too.
    return dwAddress - SCRIPT_PROCESS < SCRIPT_PROCESS_END - SCRIPT_PROCESS;
}

// The last command, with its thread and place; nothing for another build, whose addresses mean
// something else.
void ComposeScriptCommand(TextSink& sink, const CrashSnapshot& snap, const CommandAtCrash& command)
{
    if (snap.host.build != GameBuild::V10_US)
        return;
    const ScriptSnapshot& script = snap.script;
    const char* szEvent = snap.bFrozen ? "freeze" : "crash";
    // Must come before the last entry is taken: with no history, nHistory - 1 would wrap and index
    // far outside the arrays.
    if (script.nHistory == 0) {
        Line(sink, "Script command:   none ran through the hook before the %s", szEvent);
        return;
    }
    // The newest command is the last entry, and aHistoryNames runs parallel to aHistory, so both
    // take the same index.
    const HistoryEntry& last = script.aHistory[script.nHistory - 1];
    const ThreadName& name = script.aHistoryNames[script.nHistory - 1];
    char szName[THREAD_NAME_LENGTH + 3], szWhere[LINE_SIZE / 4];
    if (name.bRead)
        QuotedName(szName, sizeof szName, name.szName, THREAD_NAME_LENGTH);
    else
        FormatText(szName, sizeof szName, "?");
    ScriptLocationText(szWhere, sizeof szWhere, last.dwInstruction, script.memory);
    if (command.bInCommand) {
        Line(sink, "Script command:   the %s came while the game ran the last one: %04X of thread %s at %s", szEvent,
             last.dwOpcode, szName, szWhere);
        char szFunction[LINE_SIZE / 4];
        FunctionText(szFunction, sizeof szFunction, snap, command.dwAddress);
        Line(sink, "                  (%s 0x%08X lies in the game's %s%sthe routine that runs a thread's commands)",
             !command.bAtFault ? "the return address" : snap.bFrozen ? "the address it hangs at" : "the fault address",
             command.dwAddress, szFunction,
             szFunction[0] != '\0' ? ", " : "");
    } else {
        Line(sink, "Script command:   the %s came from elsewhere in the game, after the last one: %04X of thread %s at %s",
             szEvent, last.dwOpcode, szName, szWhere);
    }
}

} // namespace

// The first match wins, so the order of the steps is the ranking of the evidence. The fields that
// a reason does not use stay 0 or nullptr, and ComposeCulprit relies on the reason to know which
// pointer it may follow.
Culprit ChooseCulprit(const CrashSnapshot& snap)
{
    const uint32_t dwEip = snap.registers.general.dwEip;
    if (const ModuleEntry* pModule = CandidateAt(snap, dwEip))
        return { CulpritReason::FAULTING_MODULE, pModule, 0, nullptr };
    // Unloaded modules count only when no loaded one holds EIP. A module loaded later can take
    // over the same range, and then it is the one whose code ran.
    if (FindModule(snap.aModules, snap.nModules, dwEip) == nullptr)
        if (const UnloadedModule* pUnloaded = FindUnloaded(snap.unloaded, dwEip))
            return { CulpritReason::UNLOADED_MODULE, nullptr, 0, pUnloaded };
    const PatchedCode& patched = snap.patched;
    // Only the check of the fault address counts; a patch found at a calling frame does not decide
    // the culprit.
    for (size_t i = 0; i < patched.nChecks; ++i)
        if (patched.aChecks[i].bFault)
            if (const ModuleEntry* pModule = HookingModule(snap, patched.aChecks[i]))
                return { CulpritReason::PATCHED_FAULT, pModule, 0, nullptr };
    // Frames are tried in stored order and those of other kinds are passed over. With frames in
    // the game, a system DLL, mod A and mod B, mod A is chosen and its return address is kept for
    // the text.
    for (size_t i = 0; i < snap.nFrames; ++i)
        if (const ModuleEntry* pModule = CandidateAt(snap, snap.aFrames[i].dwValue))
            return { CulpritReason::CALL_STACK, pModule, snap.aFrames[i].dwValue, nullptr };
    // Without a known executable the entry stays nullptr, and ComposeCulprit writes "the
    // executable" in place of a name.
    return { CulpritReason::HOST,
             snap.host.bHaveExe ? FindModule(snap.aModules, snap.nModules, snap.dwImageBase) : nullptr, 0, nullptr };
}

// EIP is tried before the frames, so bAtFault is true even if a return address lies in the routine
// as well. Otherwise the first matching frame supplies the address.
CommandAtCrash FindCommandAtCrash(const CrashSnapshot& snap)
{
    if (InCommandRoutine(snap.registers.general.dwEip))
        return { true, true, snap.registers.general.dwEip };
    for (size_t i = 0; i < snap.nFrames; ++i)
        if (InCommandRoutine(snap.aFrames[i].dwValue))
            return { true, false, snap.aFrames[i].dwValue };
    return { false, false, 0 };
}

void ComposeCulprit(TextSink& sink, const CrashSnapshot& snap)
{
    // In the order of CulpritReason; an unloaded module has lines of its own, and a freeze has no
    // fault, only the place where the main thread hangs.
    static const char* const s_aszReasons[] = { "the fault is in its code", "", "it patched the game's code at the fault",
                                                "the first mod in the call stack" };
    static const char* const s_aszHangReasons[] = { "the main thread hangs in its code", "",
                                                    "it patched the game's code where the main thread hangs",
                                                    "the first mod in the main thread's call stack" };
    // A script loop is the script's fault, wherever the main thread stood in its commands.
    if (snap.bFrozen && ComposeFreezeCulprit(sink, snap.freeze))
        return;
    // Both are found before the branches, since each form of the text also reports the script
    // command.
    const Culprit culprit = ChooseCulprit(snap);
    const CommandAtCrash command = FindCommandAtCrash(snap);
    char szFunction[LINE_SIZE / 2];
    if (culprit.reason == CulpritReason::HOST) {
        Line(sink, "Likely culprit:   %s, the game's own code: it often fails on bad data from a script or mod",
             culprit.pModule != nullptr ? culprit.pModule->szName : "the executable");
        // The text decides the wording: one that begins with "in " brings its own preposition, any
        // other is put after "inside the game's", and an empty one drops the line.
        FunctionText(szFunction, sizeof szFunction, snap, snap.registers.general.dwEip);
        const char* szWhere = snap.bFrozen ? "the main thread hangs" : "the fault is";
        if (strncmp(szFunction, "in ", 3) == 0)
            Line(sink, "                  %s %s of the game", szWhere, szFunction);
        else if (szFunction[0] != '\0')
            Line(sink, "                  %s inside the game's %s", szWhere, szFunction);
        ComposeScriptCommand(sink, snap, command);
        ComposeDeadHandle(sink, snap);
        // The same conditions under which ComposeScriptCommand named a command as running, so
        // "that command" refers to a line the reader has just seen.
        if (command.bInCommand && snap.host.build == GameBuild::V10_US && snap.script.nHistory > 0)
            Line(sink, "Advice:           check that command's parameters in the script first, then remove the mods and "
                       "scripts added last, one at a time");
        else
            Line(sink, "Advice:           remove the mods and scripts added last, one at a time");
        return;
    }
    // Has to return before the common part below, which follows pModule, and that is nullptr for
    // this reason.
    if (culprit.reason == CulpritReason::UNLOADED_MODULE) {
        const UnloadedModule& unloaded = *culprit.pUnloaded;
        Line(sink, "Likely culprit:   code of %s, which was unloaded: a mod that unloads while its thread or a hook "
                   "still runs", unloaded.szName);
        // The offset is counted from the old base: EIP 0x10001234 in a module that lay at
        // 0x10000000 gives +0x1234.
        Line(sink, "                  the fault is at %s+0x%X, where it lay until it was unloaded", unloaded.szName,
             snap.registers.general.dwEip - unloaded.dwBase);
        ComposeScriptCommand(sink, snap, command);
        Line(sink, "Advice:           update or remove %s first, and send this file to its author", unloaded.szName);
        return;
    }
    const char* szName = culprit.pModule->szName;
    // The reason's value is the index: 0, 2 and 3 can arrive here. HOST is 4 and would read past
    // the four entries, so its branch must return first, and a new reason needs a text in both
    // arrays. The comma for CALL_STACK leads on to the "which returns to it" line.
    Line(sink, "Likely culprit:   %s (%s): %s%s", szName, KindName(KindOf(*culprit.pModule, snap)),
         (snap.bFrozen ? s_aszHangReasons : s_aszReasons)[static_cast<size_t>(culprit.reason)],
         culprit.reason == CulpritReason::CALL_STACK ? "," : "");
    if (culprit.reason == CulpritReason::CALL_STACK) {
        FunctionText(szFunction, sizeof szFunction, snap, culprit.dwFrame);
        Line(sink, "                  which returns to it at 0x%08X%s%s", culprit.dwFrame, szFunction[0] != '\0' ? ", " : "",
             szFunction);
    }
    // A module at the script site runs at every command.
    if (culprit.pModule == SiteModule(snap))
        Line(sink, "                  it hooks the script site, which runs at every script command");
    ComposeScriptCommand(sink, snap, command);
    Line(sink, "Advice:           update or remove %s first, and send this file to its author", szName);
}
