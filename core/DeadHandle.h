// For a crash at the game's reference to an entity that is gone: which parameter of the last
// command held the dead or absent handle, and which variable it came from. Portable: text from the
// snapshot.
#pragma once

#include "core/SectionText.h"

// The culprit's "Entity:" line, or nothing when the crash is not at that site, the command's bytes
// do not tell its parameters, or every parameter names a live entity.
void ComposeDeadHandle(TextSink& sink, const CrashSnapshot& snap);
