// Where the one report of the process stands: which crash claimed it, on which thread it is made,
// and how far it has come, for the threads that wait on it (the watchdog, the dump, the guard).
#pragma once

#include <windows.h>

// In order; a later phase has passed every earlier one.
enum class CrashPhase : LONG {
    NONE,         // no crash yet
    CLAIMED,      // a crash claimed the report
    BOX_UP,       // the box is on the screen (or could not be shown)
    BOX_CLOSED,   // the player pressed OK: the process ends now
};

// At load: the events that the phases set.
bool PrepareCrashState();

// True for the first crash of the process only, which then owns the report and its exit code.
bool ClaimCrash(DWORD dwCode);
DWORD FirstCrashCode();

// The thread that makes the report, once it has begun: a fault there ends the process.
void SetReportingThread(DWORD dwThreadId);
DWORD ReportingThread();

void EnterPhase(CrashPhase phase);
CrashPhase CurrentPhase();
DWORD MsInPhase();   // since the current phase began

// Waits until the phase is reached, at most dwMs; returns whether it was.
bool WaitForPhase(CrashPhase phase, DWORD dwMs);
