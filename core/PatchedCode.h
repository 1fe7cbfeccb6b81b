// Host code compared with the executable's file: which module the patched bytes lead into, and the
// section's part on them. Portable: works on the snapshot it is handed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/SectionText.h"

// Whether a run of bytes lies within the seven bytes of the script-command site.
bool InScriptSite(uint32_t dwFirst, uint32_t dwLast);

// Whether a run of differing bytes lies within scmcrash's own patch of the script-command site: the
// site holds that patch's form, aimed at scmcrash's hook, at the crash.
bool IsOwnSitePatch(const CrashSnapshot& snap, uint32_t dwFirst, uint32_t dwLast);

// The module that the patched bytes of a check lead into, when it is one that a mod brings and the
// patch is not scmcrash's own; nullptr otherwise.
const ModuleEntry* HookingModule(const CrashSnapshot& snap, const PatchCheck& check);

void ComposePatchedCode(TextSink& sink, const CrashSnapshot& snap);
