// The watcher beside the game: the record it shares with the game, made at load, and the watcher
// itself, rundll32.exe on this very file, started by the keeper once load is over. The
// game never waits on it: a watcher that cannot start, or that is killed, changes nothing else.
#pragma once

#include <windows.h>

#include "core/WatchRecord.h"

// The name rundll32.exe is given; it calls the export of that name with a W at its end.
constexpr const wchar_t* WATCH_ENTRY_NAME = L"ScmcrashWatch";

// Whether this process is a watcher: its command line calls this file's watch entry.
bool IsWatcherProcess();

// At load: the record in memory shared with the watcher, filled with what the watcher must know;
// the plugin's own record when no shared memory can be had.
WatchRecord* MakeWatchRecord();

// At load: the file that the watcher runs.
void PrepareWatcher(HMODULE hSelf);

// From the keeper, a second after load: the watcher started, once. Not at load: a process that ends
// while another is being made for it (it may end at once after loading the plugin), or whose thread
// that makes it is ended, leaves that one made but never resumed.
void StartWatcherOnce();

// Twice a second, from the keeper: the site and the scripts' places copied into the record.
void KeepWatchRecord();

// At the process's detach: a game that was running ends normally.
void MarkNormalEnd();
