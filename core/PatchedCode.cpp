#include "core/PatchedCode.h"

#include <cstring>

#include "core/FunctionNames.h"
#include "core/ModuleKinds.h"
#include "core/Modules.h"
#include "core/SiteText.h"
#include "core/TextFormat.h"

namespace {

constexpr size_t CALL_OPCODE_BEFORE = 5;   // how far before the first difference a form may start

struct JumpForm {
    JumpKind    kind;
    uint8_t     abOpcode[2];
    size_t      nOpcode;
    size_t      nLength;
    const char* szWords;
};

const JumpForm g_jumpForms[] = {
    { JumpKind::CALL_REL, { 0xE8, 0 }, 1, 5, "call" },
    { JumpKind::JUMP_REL, { 0xE9, 0 }, 1, 5, "jump" },
    { JumpKind::CALL_POINTER, { 0xFF, 0x15 }, 2, 6, "call through a pointer" },
    { JumpKind::JUMP_POINTER, { 0xFF, 0x25 }, 2, 6, "jump through a pointer" },
    { JumpKind::PUSH_RET, { 0x68, 0 }, 1, 6, "push and ret" },
};

// In the order of PatchState.
const char g_aszStates[][16] = { "as in the file", "patched", "not in the file", "unreadable" };

uint32_t Word32(const uint8_t* pb)
{
    uint32_t dw;
    memcpy(&dw, pb, sizeof dw);
    return dw;
}

bool JumpAt(const uint8_t* pbBytes, size_t nBytes, uint32_t dwStart, size_t nAt, JumpFound& jump)
{
    for (const JumpForm& form : g_jumpForms) {
        if (nAt + form.nLength > nBytes || memcmp(pbBytes + nAt, form.abOpcode, form.nOpcode) != 0)
            continue;
        if (form.kind == JumpKind::PUSH_RET && pbBytes[nAt + 5] != 0xC3)
            continue;
        const uint32_t dwAt = dwStart + static_cast<uint32_t>(nAt);
        const uint32_t dwValue = Word32(pbBytes + nAt + form.nOpcode);
        jump = { form.kind, dwAt, 0, true, dwValue };
        if (form.kind == JumpKind::CALL_REL || form.kind == JumpKind::JUMP_REL)
            jump.dwTarget = dwAt + 5 + dwValue;
        if (form.kind == JumpKind::CALL_POINTER || form.kind == JumpKind::JUMP_POINTER)
            jump = { form.kind, dwAt, dwValue, false, 0 };
        return true;
    }
    return false;
}

const char* JumpWords(JumpKind kind)
{
    for (const JumpForm& form : g_jumpForms)
        if (form.kind == kind)
            return form.szWords;
    return "";
}

void ComposeDifference(TextSink& sink, const CrashSnapshot& snap, const PatchCheck& check)
{
    const uint32_t dwFirst = check.dwStart + static_cast<uint32_t>(check.nFirst);
    const uint32_t dwLast = check.dwStart + static_cast<uint32_t>(check.nLast);
    Line(sink, "    0x%08X to 0x%08X differ from the file", dwFirst, dwLast);
    if (IsOwnSitePatch(snap, dwFirst, dwLast)) {
        Line(sink, "    scmcrash's own patch of the script site");
        return;
    }
    if (InScriptSite(dwFirst, dwLast) && snap.host.site.state == SiteState::CHAINED) {
        const ModuleEntry* pModule = SiteModule(snap);
        Line(sink, "    the script site: %s's hook, which scmcrash chains with (see Host build)",
             pModule != nullptr ? pModule->szName : "another module");
        return;
    }
    const JumpFound& jump = check.jump;
    if (jump.kind == JumpKind::NONE) {
        Line(sink, "    no jump or call");
        return;
    }
    if (!jump.bHaveTarget) {
        Line(sink, "    %s at 0x%08X, pointer 0x%08X unreadable", JumpWords(jump.kind), jump.dwAt, jump.dwPointer);
        return;
    }
    char szWhere[LINE_SIZE / 2];
    CodeAddressText(szWhere, sizeof szWhere, snap, jump.dwTarget);
    const ModuleEntry* pModule = FindModule(snap.aModules, snap.nModules, jump.dwTarget);
    Line(sink, "    %s at 0x%08X to 0x%08X, %s%s", JumpWords(jump.kind), jump.dwAt, jump.dwTarget, szWhere,
         pModule != nullptr && IsCandidate(KindOf(*pModule, snap)) ? ": a mod hooked this code" : "");
}

} // namespace

bool FindDifference(const uint8_t* pbMemory, const uint8_t* pbFile, size_t nBytes, size_t& nFirst, size_t& nLast)
{
    bool bDiffers = false;
    for (size_t i = 0; i < nBytes; ++i) {
        if (pbMemory[i] == pbFile[i])
            continue;
        if (!bDiffers)
            nFirst = i;
        nLast = i;
        bDiffers = true;
    }
    return bDiffers;
}

JumpFound FindJump(const uint8_t* pbBytes, size_t nBytes, uint32_t dwStart, size_t nFirst, size_t nLast)
{
    JumpFound jump = {};
    // At the first difference, then back from it, then forward to the last.
    for (size_t nBack = 0; nBack <= CALL_OPCODE_BEFORE && nBack <= nFirst; ++nBack) {
        const size_t nAt = nFirst - nBack;
        if (!JumpAt(pbBytes, nBytes, dwStart, nAt, jump))
            continue;
        const size_t nLength = jump.kind == JumpKind::CALL_REL || jump.kind == JumpKind::JUMP_REL ? 5 : 6;
        if (nAt + nLength > nFirst)
            return jump;
    }
    for (size_t nAt = nFirst + 1; nAt <= nLast; ++nAt)
        if (JumpAt(pbBytes, nBytes, dwStart, nAt, jump))
            return jump;
    return {};
}

bool InScriptSite(uint32_t dwFirst, uint32_t dwLast)
{
    return dwFirst >= SCRIPT_COMMAND_SITE && dwLast < SCRIPT_COMMAND_SITE + SITE_BYTE_COUNT;
}

bool IsOwnSitePatch(const CrashSnapshot& snap, uint32_t dwFirst, uint32_t dwLast)
{
    return snap.host.site.state == SiteState::OWN && InScriptSite(dwFirst, dwLast);
}

const ModuleEntry* HookingModule(const CrashSnapshot& snap, const PatchCheck& check)
{
    const uint32_t dwFirst = check.dwStart + static_cast<uint32_t>(check.nFirst);
    const uint32_t dwLast = check.dwStart + static_cast<uint32_t>(check.nLast);
    if (check.state != PatchState::DIFFERS || IsOwnSitePatch(snap, dwFirst, dwLast))
        return nullptr;
    // The chained module's call or jump leads into scmcrash now; the module is the one it named.
    if (InScriptSite(dwFirst, dwLast) && snap.host.site.state == SiteState::CHAINED)
        return SiteModule(snap);
    if (check.jump.kind == JumpKind::NONE || !check.jump.bHaveTarget)
        return nullptr;
    const ModuleEntry* pModule = FindModule(snap.aModules, snap.nModules, check.jump.dwTarget);
    return pModule != nullptr && IsCandidate(KindOf(*pModule, snap)) ? pModule : nullptr;
}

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
    for (size_t i = 0; i < patched.nChecks; ++i) {
        const PatchCheck& check = patched.aChecks[i];
        char szFunction[LINE_SIZE / 2];
        FunctionText(szFunction, sizeof szFunction, snap, check.dwAddress);
        Line(sink, "  0x%08X  %s: %s%s%s", check.dwAddress, check.bFault ? "fault address" : "frame",
             g_aszStates[static_cast<size_t>(check.state)], szFunction[0] != '\0' ? ", " : "", szFunction);
        if (check.state == PatchState::DIFFERS)
            ComposeDifference(sink, snap, check);
    }
}
