// The threads of the crash path, started at load: each with a stack of its own, reserved and
// committed only as it is used, and no handle kept.
#pragma once

#include <windows.h>

bool StartCrashThread(LPTHREAD_START_ROUTINE pStart, DWORD dwStackBytes);
