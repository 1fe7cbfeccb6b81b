// The record that the game shares with its watcher, a process of its own that outlives it: the
// hook's last command and ring, the game's state as the crash path leaves it, and what the report
// needs that the watcher could not read once the game has ended. Its layout is the hook's: the
// machine code spells out the first two fields' offsets from the record's start.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/CommandHistory.h"
#include "core/ScriptLocation.h"
#include "core/SiteForm.h"
#include "host/HostContract.h"

constexpr uint32_t WATCH_RECORD_VERSION = 1;
constexpr size_t WATCH_FOLDER_CHARS = 1032;   // a folder as "\\?\..." with its backslash: up to 1024 characters and the prefix

// The game's state, each later one set only over the one before it, but for a freeze's report,
// delivered while the player is asked and taken back when the game moves on or the player waits.
enum class GameState : uint32_t {
    LOADING = 0,          // the record is being filled
    RUNNING = 1,
    CRASH_TAKEN = 2,      // the crash path claimed a crash; its report is not in a file yet
    REPORT_DELIVERED = 3,   // errordump.txt holds the crash's report, or its box showed it
    NORMAL_END = 4,       // the process's detach ran: the game ended through ExitProcess
};

// Whether the watcher runs, as the game's side saw it when it started the watcher.
enum class WatcherStart : uint32_t {
    NOT_YET = 0,         // the thread that starts it has not finished
    RUNNING = 1,         // started: dwWatcherId
    NO_RECORD = 2,       // no shared memory for the record (dwStartError)
    NO_PROGRAM = 3,      // rundll32.exe could not be started (dwStartError)
};

struct WatchRecord {
    LastCommandRecord lastCommand;                       // the hook's, at offset 0
    uint8_t           abGap[64 - sizeof(LastCommandRecord)];
    CommandHistory    history;                           // the hook's, at offset 64
    uint8_t           abGap2[64 - sizeof(uint32_t)];
    uint32_t          dwVersion;                         // WATCH_RECORD_VERSION once filled
    uint32_t          dwProcessId;                       // the game's
    volatile uint32_t dwState;                           // a GameState
    uint32_t          dwCrashCode;                       // the crash's code, from CRASH_TAKEN on
    uint32_t          dwWatcherStart;                    // a WatcherStart, written by the game
    uint32_t          dwWatcherId;
    uint32_t          dwStartError;
    uint32_t          dwKeptMs;                          // when the keeper last copied what follows
    SiteWatch         site;                              // the keeper's copy
    ScriptMemory      scripts;                           // the keeper's copy of where the scripts lie
    uint16_t          awGameFolder[WATCH_FOLDER_CHARS];  // the report's folders, long form, terminated
    uint16_t          awTempFolder[WATCH_FOLDER_CHARS];
};
static_assert(offsetof(WatchRecord, lastCommand) == 0 && offsetof(WatchRecord, history) == 64);
static_assert(offsetof(WatchRecord, history) + offsetof(CommandHistory, dwCount) == 576);

// How the game ended, judged from its state in the record and its exit code.
enum class GameEnd : uint8_t {
    NORMAL,              // detach ran and the code is 0: nothing to report
    REPORTED,            // the crash path's report is in errordump.txt or was shown: nothing to add
    CRASH_UNFINISHED,    // the crash path took a crash and the game ended before its report was written
    FAIL_FAST,           // 0xC0000409
    ABORT,               // 3: the C runtime's abort()
    HEAP_CORRUPTION,     // 0xC0000374
    UNSEEN_CRASH,        // no detach, an exception's code: a crash that scmcrash's handler never saw
    EXITED,              // detach ran: ExitProcess with another code
    TERMINATED,          // no detach: TerminateProcess, from inside or outside, or an ending of its own kind
};

constexpr uint32_t EXIT_FAIL_FAST = 0xC0000409;
constexpr uint32_t EXIT_HEAP_CORRUPTION = 0xC0000374;
constexpr uint32_t EXIT_ABORT = 3;
constexpr uint32_t EXIT_ERROR_SEVERITY = 0xC0000000;   // the top bits of every error status, an exception's among them

GameEnd JudgeGameEnd(uint32_t dwState, uint32_t dwExitCode);
