// The crash path's machinery: the one crash record, the threads that take it, the phases and the
// deadlines that end it. It knows nothing of what the report says or where it goes: it runs the
// jobs it was given at load.
//
// At load three threads start, with their handles kept: the report thread, which runs the keeper's
// watch twice a second until a crash and then the report; the dump thread, which runs the dump and
// what follows it once the box is up; and the watchdog. At a crash, in this order:
//   1. The first crash claims the record (exception, thread, thread block, code); a later one waits.
//   2. The faulting thread resumes the path's threads that another tool suspended, and hands the
//      crash over to the report thread, which takes it by becoming the reporter. When that thread
//      is gone or does not take it in time, the faulting thread becomes the reporter.
//   3. The reporter runs the report job, which ends the process with the record's code.
// Any other thread of the path that waits (the faulting thread after the handover, a later crash,
// the watchdog) ends the process with the record's code through TerminateProcess when the report
// has not ended it within END_BOUND_MS of the crash while no box came up, or of OK.
#pragma once

#include <windows.h>

#include <cstdint>

struct CrashRecord {
    EXCEPTION_POINTERS* pExceptionInfo;
    DWORD dwThreadId;          // the faulting thread
    uint32_t dwThreadBlock;    // its thread block, where its stack limits lie
    DWORD dwCode;              // the exception's code: the process's exit code
};

// What the path runs, given once at load.
struct CrashJobs {
    void (*pKeepWatch)();                          // on the report thread, twice a second until a crash
    void (*pReport)(bool bFaulting);               // on the reporter, to the process's end; bFaulting: the
                                                   // faulting thread is the reporter
    void (*pDump)();                               // once the box is up, on the dump thread or the reporter
    void (*pAfterDump)();                          // on the dump thread after the dump, while it waits
    void (*pDumpFaulted)(DWORD dwCode);            // on the dump thread, when the dump faulted inside it
};

// In order; a later phase has passed every earlier one.
enum class CrashPhase : LONG {
    NONE,         // no crash yet
    CLAIMED,      // a crash claimed the record
    BOX_UP,       // the box is on the screen (or could not be shown)
    BOX_CLOSED,   // the player pressed OK: the process ends now
};

constexpr DWORD END_BOUND_MS = 8000;

// At load: the events and the three threads. False when the path cannot hand over.
bool StartCrashPath(const CrashJobs& jobs);

// On the faulting thread, from the filter: steps 1 to 3. Never returns. A fault of the dump job on the
// dump thread runs pDumpFaulted and ends the wait for the dump.
[[noreturn]] void TakeCrash(EXCEPTION_POINTERS* pExceptionInfo);

// From the freeze watch, after the player chose to end the game: the freeze enters the path as a
// crash of the thread dwThreadId (the game's main thread, held suspended), whose thread block is at
// dwThreadBlock, with the freeze's exception. Never returns.
[[noreturn]] void TakeFreeze(EXCEPTION_POINTERS* pExceptionInfo, DWORD dwThreadId, uint32_t dwThreadBlock);

// Whether a crash or a freeze claimed the record: the game stands still then for good.
bool CrashClaimed();

// The record of the crash that was claimed; valid once a crash was.
const CrashRecord& TheCrash();

// The thread that makes the report, once one does: a fault there ends the process.
DWORD ReportingThread();

void EnterPhase(CrashPhase phase);

// Before the box: the dump thread may begin once the box is up.
void LetDumpBegin();

// After OK: whether the dump is done, waited for at most DUMP_WAIT_MS; false at once when it faulted.
// Where the dump thread never ran or is gone, the dump job runs here and now.
bool FinishDump();

// After the dump: whether the job after it is done, waited for at most AFTER_DUMP_WAIT_MS; true at
// once where the dump thread never ran or is gone (nothing runs it then).
bool FinishAfterDump();

// The end of the process with the record's code: through ExitProcess, so that other modules flush
// their logs, or at once when bAtOnce or the crash came inside ExitProcess.
[[noreturn]] void EndProcess(bool bAtOnce);
