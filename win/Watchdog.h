// The watchdog: a thread started at load that ends the process with the first crash's code when the
// report has not ended it in time, with TerminateProcess, which waits for no lock. In time means
// within END_BOUND_MS of the crash while the box has not come up (another thread holds a lock that
// the box needs), and within END_BOUND_MS of OK.
#pragma once

#include <windows.h>

constexpr DWORD END_BOUND_MS = 8000;

bool StartWatchdog();
