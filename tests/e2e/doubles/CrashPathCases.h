// The host double's cases of the crash path in the conditions of a heavily modded game (a lock held
// by another thread, a broken heap, a stack nearly used up, a report file that cannot be written,
// many modules, two crashes at once, a C++ throw, a crash inside a DLL's entry), and of another
// module's top-level filter; the table of CrashPathCases.cpp names them.
#pragma once

#include <span>

#include "DoubleCases.h"

std::span<const DoubleCase> CrashPathCases();

// `scmcrash_host_double --hung-window PARENT_ID`: the other process of survive.hung_window_elsewhere.
// Opens a window with an empty title, says so through an event, and never answers a message again;
// it ends when its parent does.
int RunHungWindow(const char* szParentId);
