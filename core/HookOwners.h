// Who hooked the game's code at the crash: who holds the script-command site, judged from its bytes
// and the module list, and which mod's module a patch of other host code leads into. Portable:
// judged from the snapshot alone.
#pragma once

#include <cstdint>

#include "core/Snapshot.h"

// The module that holds an address, as the snapshot's module list has it.
TargetOwner OwnerOf(const CrashSnapshot& snap, uint32_t dwAddress);

// Sets snap.host.site.state from the bytes read at the crash and the module list.
void JudgeCrashSite(CrashSnapshot& snap);

// The module whose code the site leads into at the crash, other than the game's and scmcrash's:
// the chained one, or the one that took the site; nullptr for none.
const ModuleEntry* SiteModule(const CrashSnapshot& snap);

// Whether scmcrash's hook recorded commands since the keeper saw the site's state of the crash
// come: whoever holds the site, its code leads on to the hook.
bool HookRanSince(const SiteRecord& site);

// Whether commands ran that the hook did not record: the game's counter moved since the keeper's
// last check while the hook's count did not.
bool CommandsMissedHook(const SiteRecord& site);

// Where a jump at the first bytes of the routine ROUTE_ENTRIES[nRoute] leads, as read at the crash
// (bAtLoad: as found at load), when it leads out of the game's and scmcrash's code: a mod replaced
// the routine. False when it starts with no such jump.
bool RouteReplaced(const CrashSnapshot& snap, size_t nRoute, bool bAtLoad, uint32_t& dwTarget);

// Whether a run of bytes lies within the seven bytes of the script-command site.
bool InScriptSite(uint32_t dwFirst, uint32_t dwLast);

// Whether a run of differing bytes lies within scmcrash's own patch of the script-command site: the
// site holds that patch's form, aimed at scmcrash's hook, at the crash.
bool IsOwnSitePatch(const CrashSnapshot& snap, uint32_t dwFirst, uint32_t dwLast);

// The module that the patched bytes of a check lead into, when it is one that a mod brings and the
// patch is not scmcrash's own; nullptr otherwise.
const ModuleEntry* HookingModule(const CrashSnapshot& snap, const PatchCheck& check);
