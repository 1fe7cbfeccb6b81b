#include "core/Culprit.h"

#include "core/ModuleKinds.h"
#include "core/Modules.h"
#include "core/PatchedCode.h"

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
    const ModuleEntry* pHost = nullptr;
    for (size_t i = 0; i < snap.nModules && snap.host.bHaveExe; ++i)
        if (snap.aModules[i].dwBase == snap.detail.dwImageBase)
            pHost = &snap.aModules[i];
    return { CulpritReason::HOST, pHost, 0 };
}

void ComposeCulprit(TextSink& sink, const CrashSnapshot& snap)
{
    const Culprit culprit = ChooseCulprit(snap);
    if (culprit.reason == CulpritReason::HOST) {
        Line(sink, "Likely culprit:   %s, the game's own code: it usually fails on bad data from a script or mod",
             culprit.pModule != nullptr ? culprit.pModule->szName : "the executable");
        Line(sink, "Advice:           remove the mods and scripts added last, one at a time, until the crash ends");
        return;
    }
    const char* szName = culprit.pModule->szName;
    const char* szKind = KindName(KindOf(*culprit.pModule, snap));
    switch (culprit.reason) {
    case CulpritReason::FAULTING_MODULE:
        Line(sink, "Likely culprit:   %s (%s): the fault is in its code", szName, szKind);
        break;
    case CulpritReason::PATCHED_FAULT:
        Line(sink, "Likely culprit:   %s (%s): it patched the game's code where the fault is", szName, szKind);
        break;
    case CulpritReason::CALL_STACK:
        Line(sink, "Likely culprit:   %s (%s): the first mod in the call stack (0x%08X)",
             szName, szKind, culprit.dwFrame);
        break;
    case CulpritReason::HOST:
        break;
    }
    Line(sink, "Advice:           update or remove %s first, and send this file to its author", szName);
}
