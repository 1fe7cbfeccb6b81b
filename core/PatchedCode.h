// The section's part on host code compared with the executable's file: each address checked, the
// bytes that differ, and the jump or call in them that tells which module hooked the code.
// Portable: writes from the snapshot alone.
#pragma once

#include "core/SectionText.h"

void ComposePatchedCode(TextSink& sink, const CrashSnapshot& snap);
