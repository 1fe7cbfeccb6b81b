// The process's address space at the crash: a nearly full 32-bit address space is a classic cause
// of crashes in a modded game. Portable: text from the snapshot.
#pragma once

#include "core/SectionText.h"

void ComposeMemory(TextSink& sink, const CrashSnapshot& snap);
