// The one writer of host code: the seven bytes at the script-command site, which call the hook or,
// where another module hooked them in a form that scmcrash knows, chain that module's code.
#pragma once

#include "core/CommandHistory.h"
#include "core/SiteForm.h"

// What scmcrash did at the site; the crash filter reads it at the crash.
extern SiteWatch g_siteWatch;

// At load: reads the seven bytes before writing anything. The game's own bytes are patched to call
// the hook; another module's recognised hook is re-aimed at the chained entry; anything else (another
// build, a form not known, not code of the executable) is left as it is.
// pHistory is the hook's ring, whose count tells the keeper whether the hook still runs.
void TakeScriptCommandSite(const OwnEntries& own, const CommandHistory* pHistory);

// The keeper's check, twice a second: a site that another module took in a recognised form is taken
// again and chained as at load, written with the other threads held outside the seven bytes; any
// other form, and the game's bytes put back, are left alone and their time noted, with the hook's
// count then.
void KeepScriptCommandSite();
