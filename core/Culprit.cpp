#include "core/Culprit.h"

#include "core/ModuleKinds.h"
#include "core/Modules.h"
#include "core/PatchedCode.h"
#include "core/SiteText.h"

namespace {

const ModuleEntry* CandidateAt(const CrashSnapshot& snap, uint32_t dwAddress)
{
    const ModuleEntry* pModule = FindModule(snap.aModules, snap.nModules, dwAddress);
    return pModule != nullptr && IsCandidate(KindOf(*pModule, snap)) ? pModule : nullptr;
}

} // namespace

Culprit ChooseCulprit(const CrashSnapshot& snap)
{
    if (const ModuleEntry* pModule = CandidateAt(snap, snap.dwEip))
        return { CulpritReason::FAULTING_MODULE, pModule, 0 };
    const PatchedCode& patched = snap.detail.patched;
    for (size_t i = 0; i < patched.nChecks; ++i)
        if (patched.aChecks[i].bFault)
            if (const ModuleEntry* pModule = HookingModule(snap, patched.aChecks[i]))
                return { CulpritReason::PATCHED_FAULT, pModule, 0 };
    for (size_t i = 0; i < snap.nFrames; ++i)
        if (const ModuleEntry* pModule = CandidateAt(snap, snap.aFrames[i].dwValue))
            return { CulpritReason::CALL_STACK, pModule, snap.aFrames[i].dwValue };
    return { CulpritReason::HOST,
             snap.host.bHaveExe ? FindModule(snap.aModules, snap.nModules, snap.detail.dwImageBase) : nullptr, 0 };
}

void ComposeCulprit(TextSink& sink, const CrashSnapshot& snap)
{
    // In the order of CulpritReason.
    static const char* const s_aszReasons[] = { "the fault is in its code", "it patched the game's code at the fault",
                                                "the first mod in the call stack" };
    const Culprit culprit = ChooseCulprit(snap);
    if (culprit.reason == CulpritReason::HOST) {
        Line(sink, "Likely culprit:   %s, the game's own code: it often fails on bad data from a script or mod",
             culprit.pModule != nullptr ? culprit.pModule->szName : "the executable");
        Line(sink, "Advice:           remove the mods and scripts added last, one at a time");
        return;
    }
    const char* szName = culprit.pModule->szName;
    Line(sink, "Likely culprit:   %s (%s): %s%s", szName, KindName(KindOf(*culprit.pModule, snap)),
         s_aszReasons[static_cast<size_t>(culprit.reason)], culprit.reason == CulpritReason::CALL_STACK ? "," : "");
    if (culprit.reason == CulpritReason::CALL_STACK)
        Line(sink, "                  which returns to it at 0x%08X", culprit.dwFrame);
    // A module at the script site runs at every command: the last one recorded was likely running.
    const ScriptSnapshot& script = snap.script;
    if (culprit.pModule == SiteModule(snap) && script.nHistory > 0) {
        const HistoryLine& last = script.aHistory[script.nHistory - 1];
        Line(sink, "                  it hooks the script site; the command then: %04X in thread '%s' (0x%X)",
             last.entry.dwOpcode & 0xFFFF, last.name.bRead ? last.name.szName : "", last.entry.dwThread);
    }
    Line(sink, "Advice:           update or remove %s first, and send this file to its author", szName);
}
