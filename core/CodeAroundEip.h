// The code bytes around the faulting instruction, with the byte at EIP marked and "??" for bytes
// that could not be read. Portable: text from the snapshot.
#pragma once

#include "core/SectionText.h"

void ComposeCodeAroundEip(TextSink& sink, const CrashSnapshot& snap);
