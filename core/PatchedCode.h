// Host code compared with the executable's file: where two runs of bytes differ, and the jump or
// call in the patched bytes that tells which module hooked the code. Portable: works on the bytes
// and addresses it is handed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/SectionText.h"

// Whether the runs differ; if so, the offsets of the first and the last byte that differ.
bool FindDifference(const uint8_t* pbMemory, const uint8_t* pbFile, size_t nBytes, size_t& nFirst, size_t& nLast);

// The jump or call in the bytes (the first at dwStart) that covers a byte from nFirst to nLast:
// E8/E9 rel32, FF 15/FF 25 through a pointer, push imm32 then ret. Tried first at nFirst, then
// starting up to 5 bytes before it (a call whose opcode byte stayed), then after it. For the forms
// through a pointer only the pointer's address is known here: bHaveTarget stays false.
JumpFound FindJump(const uint8_t* pbBytes, size_t nBytes, uint32_t dwStart, size_t nFirst, size_t nLast);

// Whether a run of bytes lies within the seven bytes of the script-command site.
bool InScriptSite(uint32_t dwFirst, uint32_t dwLast);

// Whether a run of differing bytes lies within scmcrash's own patch of the script-command site: the
// site holds that patch's form, aimed at scmcrash's hook, at the crash.
bool IsOwnSitePatch(const CrashSnapshot& snap, uint32_t dwFirst, uint32_t dwLast);

// The module that the patched bytes of a check lead into, when it is one that a mod brings and the
// patch is not scmcrash's own; nullptr otherwise.
const ModuleEntry* HookingModule(const CrashSnapshot& snap, const PatchCheck& check);

void ComposePatchedCode(TextSink& sink, const CrashSnapshot& snap);
