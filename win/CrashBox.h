// The crash box "Crash Information" with the report and one OK button, over the game's window.
#pragma once

#include <windows.h>

// Shows the box until OK and enters the phases BOX_UP, once the box's message loop runs, and
// BOX_CLOSED, after OK.
void ShowCrashBox(const char* szText);

// Called while the game runs, on the thread that will show the crash box: once the game's window
// exists, sets up this thread's part of the window system, which the box would otherwise pay for.
void PrepareCrashBox();

enum class FreezeAnswer { END_GAME, KEEP_WAITING, MOVED_AGAIN };

// The question at a freeze, titled szTitle, owned by no window (the game's takes no message): Yes
// ends the game, No keeps waiting. Every dwStepMs it calls pMovedAgain, and closes by itself when
// that says the game moves again.
FreezeAnswer AskAboutFreeze(const char* szText, const char* szTitle, DWORD dwStepMs, bool (*pMovedAgain)());
