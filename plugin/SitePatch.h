// The one writer of host code: the seven bytes at the script-command site that call the hook.
#pragma once

#include <cstdint>

#include "core/Snapshot.h"

// Writes `mov eax, dwHook; call eax` over the site when it lies in the executable's own image and
// its protection can be lifted. Returns what the site held before, or NOT_READ when nothing was
// written.
SiteRecord PatchScriptCommandSite(uint32_t dwHook);
