// The scan of the faulting thread's stack for likely return addresses: values that lie in a module
// and follow a call instruction there, from ESP up to the stack's base or a bound.
#pragma once

#include "core/Snapshot.h"

// Needs the registers, the stack limits and the modules of the snapshot.
void ScanStack(CrashSnapshot& snap);
