// The facts of a freeze, with checked reads: the watch's sample of the game (its frame counter,
// state, foreground flag and window, the hook's count of commands, a debugger), and, once the watch
// judged the game frozen, the game's main thread suspended for its context, with the loop found in
// the hook's history or the place where the thread hangs.
#pragma once

#include <windows.h>

#include "core/FreezeFacts.h"
#include "core/FreezeJudge.h"
#include "win/TakeSnapshot.h"

constexpr DWORD WINDOW_ANSWER_MS = 100;   // the game's window answers a message in this time, or not

// Whether the running build is the one whose addresses the watch reads.
bool FreezeWatchApplies();

// The game's window is asked only when the judge needs its answer.
FreezeSample TakeFreezeSample(const HookRecords& hook, const FreezeJudge& judge);

// The main thread (the game's window's) suspended for a moment, and the freeze's facts; with
// bHold, it stays suspended for the report, whose exception the freeze's context then is. False
// when the main thread cannot be found or its context not taken.
bool TakeFreezeFacts(const FreezeJudge& judge, const HookRecords& hook, bool bHold);

const FreezeFacts& TheFreezeFacts();

// The freeze as an exception of its own code at the main thread's EIP, with its context; valid
// after TakeFreezeFacts.
EXCEPTION_POINTERS* FreezeException();
DWORD FreezeThreadId();
uint32_t FreezeThreadBlock();
