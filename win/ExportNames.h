// Names a mod's code addresses of the section from the mod's export table at crash time: for each,
// the nearest exported function at or below it. Every read is checked and bounded; nothing is
// allocated.
#pragma once

#include "core/Snapshot.h"

// After the registers and TakeCrashDetail's patched code: names EIP, the frames, the registers and the
// jumps' targets that lie in the executable code of a plugin or another mod.
void TakeExportNames(CrashSnapshot& snap);
