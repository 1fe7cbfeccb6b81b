// The report of one crash, in the order it is made: the report into errordump.txt, the extended
// section after it, the box that shows the report, the dump while the box is up, the other
// module's filter, and the end of the process with the exception's code. The crash path runs these
// as its jobs.
#pragma once

#include "win/CrashPath.h"
#include "win/TakeSnapshot.h"

// At load: what the hook keeps, read at the crash; the file's paths and the executable's file,
// which crash time could not find without the heap.
void PrepareReport(const HookRecords& hook);

// On the reporter: the whole report, to the end of the process. bFaulting: the faulting thread is
// the reporter, and the report thread may never have run.
[[noreturn]] void ReportCrash(bool bFaulting);

// While the player is asked at a freeze, before any crash: the freeze's report and section in
// errordump.txt, so that a game ended from outside leaves them; withdrawn when the game moves
// again or the player keeps waiting.
void WriteFreezeReport(const CrashRecord& freeze);
void WithdrawFreezeReport();

// On the dump thread while the box is up: the dump, then the note on it in errordump.txt.
void WriteCrashDump();

// On the dump thread, when the dump writer faulted with dwCode: the unfinished dump removed, and the
// note that says so.
void NoteDumpFault(DWORD dwCode);

// On the dump thread after the dump: the running mission's places in main.scm, then the debug
// symbols of the section's addresses.
void AppendCrashSymbols();
