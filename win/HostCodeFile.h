// The host executable's code at the fault address and at its frames, compared with the bytes of
// its file on disk, read at crash time with the file calls into static buffers.
#pragma once

#include "core/Snapshot.h"

// Needs the snapshot's modules, frames and the detail's image base.
void TakePatchedCode(CrashSnapshot& snap);
