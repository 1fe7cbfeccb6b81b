// The crash box "Crash Information" with the report and one OK button, over the game's window.
#pragma once

// Shows the box until OK and enters the phases BOX_UP, once the box's message loop runs, and
// BOX_CLOSED, after OK.
void ShowCrashBox(const char* szText);
