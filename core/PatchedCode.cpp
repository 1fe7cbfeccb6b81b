/*
 * Reports how host code in memory compares with the executable's file. ComposePatchedCode first
 * settles whether a comparison took place, then writes one line per checked address; for those
 * that differ, ComposeDifference adds the byte range and where the patch leads. It relies on the
 * site's state having been judged earlier, since that separates scmcrash's own patch from a mod's.
 */
#include "core/PatchedCode.h"

#include "core/FunctionNames.h"
#include "core/HookOwners.h"
#include "core/ModuleKinds.h"
#include "core/Modules.h"
#include "core/TextFormat.h"

namespace {

// In the order of PatchState.
const char g_aszStates[][16] = { "as in the file", "patched", "not in the file", "unreadable" };

// In the order of JumpKind.
const char g_aszJumpWords[][24] = { "", "call", "jump", "call through a pointer", "jump through a pointer", "push and ret" };

// The enum value is the index, so a new JumpKind needs its words at the same position in the
// table.
const char* JumpWords(JumpKind kind)
{
    return g_aszJumpWords[static_cast<size_t>(kind)];
}

void ComposeDifference(TextSink& sink, const CrashSnapshot& snap, const PatchCheck& check)
{
    const uint32_t dwFirst = check.dwStart + static_cast<uint32_t>(check.nFirst);
    const uint32_t dwLast = check.dwStart + static_cast<uint32_t>(check.nLast);
    Line(sink, "    0x%08X to 0x%08X differ from the file", dwFirst, dwLast);
    // The two script-site cases come before the general one: a jump there can lead into scmcrash,
    // and describing it by its target alone would hide whose hook it is.
    if (IsOwnSitePatch(snap, dwFirst, dwLast)) {
        Line(sink, "    scmcrash's own patch of the script site");
        return;
    }
    if (InScriptSite(dwFirst, dwLast) && snap.host.site.state == SiteState::CHAINED) {
        const ModuleEntry* pModule = SiteModule(snap);
        // SiteModule gives nullptr when the chained address lies in no module, or in the game or
        // scmcrash, hence the unnamed wording.
        Line(sink, "    the script site: %s's hook, which scmcrash chains with (see Host build)",
             pModule != nullptr ? pModule->szName : "another module");
        return;
    }
    const JumpFound& jump = check.jump;
    if (jump.kind == JumpKind::NONE) {
        Line(sink, "    no jump or call");
        return;
    }
    // For a jump through a pointer the destination is known only if the pointer could be read;
    // otherwise the pointer's own address is all there is to show.
    if (!jump.bHaveTarget) {
        Line(sink, "    %s at 0x%08X, pointer 0x%08X unreadable", JumpWords(jump.kind), jump.dwAt, jump.dwPointer);
        return;
    }
    char szWhere[LINE_SIZE / 2];
    CodeAddressText(szWhere, sizeof szWhere, snap, jump.dwTarget);
    const ModuleEntry* pModule = FindModule(snap.aModules, snap.nModules, jump.dwTarget);
    // The remark about a mod is added only for modules of a candidate kind, so a jump into a
    // system DLL or back into the game is listed without it.
    Line(sink, "    %s at 0x%08X to 0x%08X, %s%s", JumpWords(jump.kind), jump.dwAt, jump.dwTarget, szWhere,
         pModule != nullptr && IsCandidate(KindOf(*pModule, snap)) ? ": a mod hooked this code" : "");
}

} // namespace

void ComposePatchedCode(TextSink& sink, const CrashSnapshot& snap)
{
    const PatchedCode& patched = snap.patched;
    EmptyLine(sink);
    Line(sink, "Patched host code (against the executable's file)");
    switch (patched.exeFile) {
    case ExeFile::NOT_NEEDED:
        Line(sink, "  Not compared:   no address in the executable");
        return;
    case ExeFile::UNREADABLE:
        Line(sink, "  Not compared:   its file could not be read");
        return;
    case ExeFile::RELOCATED:
        Line(sink, "  Not compared:   relocated from 0x%08X to 0x%08X", patched.dwFileBase,
             snap.dwImageBase);
        return;
    case ExeFile::COMPARED:
        break;
    }
    // The checks are reached only in the COMPARED state, as the other states return above.
    for (size_t i = 0; i < patched.nChecks; ++i) {
        const PatchCheck& check = patched.aChecks[i];
        char szFunction[LINE_SIZE / 2];
        FunctionText(szFunction, sizeof szFunction, snap, check.dwAddress);
        // The comma is written only when a function text follows, so an address without one ends
        // after its state.
        Line(sink, "  0x%08X  %s: %s%s%s", check.dwAddress, check.bFault ? "fault address" : "frame",
             g_aszStates[static_cast<size_t>(check.state)], szFunction[0] != '\0' ? ", " : "", szFunction);
        if (check.state == PatchState::DIFFERS)
            ComposeDifference(sink, snap, check);
    }
}
