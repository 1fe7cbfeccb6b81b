// The host executable's code at the fault address and at its frames, compared with the bytes of
// its file on disk, opened at load and read at crash time with the file calls into static buffers.
#pragma once

#include "core/Snapshot.h"

// At load: opens the file, since opening it at crash time takes the process heap, which another
// thread may hold then.
void PrepareHostCodeFile();

// Needs the snapshot's modules, frames and the snapshot's image base.
void TakePatchedCode(CrashSnapshot& snap);
