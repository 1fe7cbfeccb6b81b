// The freeze watch: a thread of the plugin that looks at the game four times a second and, when the
// game has stood still for FREEZE_MS in game and in the foreground, asks the player whether to end
// it. Yes hands the freeze to the crash path as a crash of the game's main thread with a code of
// its own: the same file, dump and end. In the process, the watch can suspend the main thread for
// its context and read the hook's ring and the game's memory as a crash does.
#pragma once

#include "win/CrashPath.h"
#include "win/TakeSnapshot.h"

constexpr DWORD FREEZE_STEP_MS = 250;   // four looks a second at most
constexpr DWORD FREEZE_WATCH_STACK_BYTES = 256 * 1024;   // the facts' reads, as the report thread's

// What the watch runs while the player is asked, given once at load: the freeze's report into the
// file, so that a game ended from outside leaves it, and its withdrawal when the game moves again
// or the player keeps waiting.
struct FreezeJobs {
    void (*pWriteReport)(const CrashRecord& freeze);
    void (*pWithdrawReport)();
};

// At load; the watch runs on the v1.0 US build only (the addresses it reads are that build's).
void StartFreezeWatch(const HookRecords& hook, const FreezeJobs& jobs);
