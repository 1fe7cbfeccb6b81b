// The script-command site and the game's build in the section's host-build part: who holds the site
// at the crash, what scmcrash did there while the game ran, and since when. Portable: writes from
// the snapshot alone.
#pragma once

#include "core/SectionText.h"

// The lines "Game build:" and "Script site:", and what follows them.
void ComposeSiteLines(TextSink& sink, const CrashSnapshot& snap);
