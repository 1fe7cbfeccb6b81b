#include "core/Culprit.h"

#include <cstring>

#include "core/FunctionNames.h"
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
    return { CulpritReason::HOST,
             snap.host.bHaveExe ? FindModule(snap.aModules, snap.nModules, snap.detail.dwImageBase) : nullptr, 0 };
}

void ComposeCulprit(TextSink& sink, const CrashSnapshot& snap)
{
    // In the order of CulpritReason.
    static const char* const s_aszReasons[] = { "the fault is in its code", "it patched the game's code at the fault",
                                                "the first mod in the call stack" };
    const Culprit culprit = ChooseCulprit(snap);
    char szFunction[LINE_SIZE / 2];
    if (culprit.reason == CulpritReason::HOST) {
        Line(sink, "Likely culprit:   %s, the game's own code: it often fails on bad data from a script or mod",
             culprit.pModule != nullptr ? culprit.pModule->szName : "the executable");
        FunctionText(szFunction, sizeof szFunction, snap, snap.dwEip);
        if (strncmp(szFunction, "in ", 3) == 0)
            Line(sink, "                  the fault is %s of the game", szFunction);
        else if (szFunction[0] != '\0')
            Line(sink, "                  the fault is inside the game's %s", szFunction);
        Line(sink, "Advice:           remove the mods and scripts added last, one at a time");
        return;
    }
    const char* szName = culprit.pModule->szName;
    Line(sink, "Likely culprit:   %s (%s): %s%s", szName, KindName(KindOf(*culprit.pModule, snap)),
         s_aszReasons[static_cast<size_t>(culprit.reason)], culprit.reason == CulpritReason::CALL_STACK ? "," : "");
    if (culprit.reason == CulpritReason::CALL_STACK) {
        FunctionText(szFunction, sizeof szFunction, snap, culprit.dwFrame);
        Line(sink, "                  which returns to it at 0x%08X%s%s", culprit.dwFrame, szFunction[0] != '\0' ? ", " : "",
             szFunction);
    }
    Line(sink, "Advice:           update or remove %s first, and send this file to its author", szName);
}
