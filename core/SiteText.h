// The script-command site and the game's build in the section's host-build part: who holds the site
// at the crash, what scmcrash did there while the game ran, and since when. Portable: judges and
// writes from the snapshot alone.
#pragma once

#include "core/SectionText.h"

// The module that holds an address, as the snapshot's module list has it.
TargetOwner OwnerOf(const CrashSnapshot& snap, uint32_t dwAddress);

// Sets snap.host.site.state from the bytes read at the crash and the module list.
void JudgeCrashSite(CrashSnapshot& snap);

// The module whose code the site leads into at the crash, other than the game's and scmcrash's:
// the chained one, or the one that took the site; nullptr for none.
const ModuleEntry* SiteModule(const CrashSnapshot& snap);

// The lines "Game build:" and "Script site:", and what follows them.
void ComposeSiteLines(TextSink& sink, const CrashSnapshot& snap);
