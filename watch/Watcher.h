// The watcher: a process of its own beside the game (rundll32.exe on scmcrash.asi), which waits for
// the game's end and writes the report when the game ended in a way that its own crash path did
// not see: a fail-fast, abort(), TerminateProcess from inside or outside. Not crash-time code: it
// runs in a process that nothing has broken, and may wait and take memory as any program does.
#pragma once

// szArgs: "GAME RECORD PID", the inherited handles of the game (to wait for it and read its exit
// code and times) and of its record, in hex, and the game's process id. Returns once it is done:
// at once after a normal end or a report of the game's own, after OK otherwise.
void WatchGame(const wchar_t* szArgs);
