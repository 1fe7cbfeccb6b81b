// The crash path: the one crash record, the threads that take it and the deadlines that end it.
//
// At load three threads start, with their handles kept: the report thread, which makes the report
// of a crash and runs the keeper's watch twice a second until then; the dump thread, which writes
// the dump while the box is up; and the watchdog. At a crash, in this order:
//   1. The first crash claims the record (exception, thread, thread block, code); a later one waits.
//   2. The faulting thread resumes the path's threads that another tool suspended, and hands the
//      crash over to the report thread, which takes it by becoming the reporter. When that thread
//      is gone or does not take it within TAKE_WAIT_MS, the faulting thread becomes the reporter.
//   3. The reporter writes the file, shows the box, lets the dump be written while it is up, and,
//      after OK, ends the process with the record's code.
// Any other thread of the path that waits (the faulting thread after the handover, a later crash,
// the watchdog) ends the process with the record's code through TerminateProcess when the report
// has not ended it within END_BOUND_MS of the crash while no box came up, or of OK.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/Snapshot.h"

struct CrashRecord {
    EXCEPTION_POINTERS* pExceptionInfo;
    DWORD dwThreadId;          // the faulting thread
    uint32_t dwThreadBlock;    // its thread block, where its stack limits lie
    DWORD dwCode;              // the exception's code: the process's exit code
};

// In order; a later phase has passed every earlier one.
enum class CrashPhase : LONG {
    NONE,         // no crash yet
    CLAIMED,      // a crash claimed the record
    BOX_UP,       // the box is on the screen (or could not be shown)
    BOX_CLOSED,   // the player pressed OK: the process ends now
};

constexpr DWORD END_BOUND_MS = 8000;

// At load: the events and the three threads. pReport makes the report on the report thread,
// pKeepWatch is its step twice a second until a crash. False when the path cannot hand over.
bool StartCrashPath(void (*pReport)(), void (*pKeepWatch)());

// On the faulting thread, from the filter: steps 1 and 2. Returns only when this thread became the
// reporter and must make the report itself.
void TakeCrash(EXCEPTION_POINTERS* pExceptionInfo);

// The record of the crash that was claimed; valid once a crash was.
const CrashRecord& TheCrash();

// The thread that makes the report, once one does: a fault there ends the process.
DWORD ReportingThread();

void EnterPhase(CrashPhase phase);

// Before the box: the text of errordump.txt for the dump's comment and the snapshot whose addresses
// the debug symbols name; the dump thread begins once the box is up, and appends the symbols to
// errordump.txt after the dump.
void SetCrashToDump(const char* szText, const CrashSnapshot& snap);

// After OK: whether the dump is done, waited for at most DUMP_WAIT_MS. Where the dump thread never
// ran or is gone, the dump is written here and now.
bool FinishDump();

// After the dump: whether the debug symbols are done, waited for at most SYMBOLS_WAIT_MS; true at
// once where the dump thread never ran or is gone (nothing looks them up then).
bool FinishDebugSymbols();

// The reporter's end of the process with the record's code.
[[noreturn]] void EndProcess(bool bDumpDone, bool bSymbolsDone);
