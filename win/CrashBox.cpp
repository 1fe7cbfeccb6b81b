#include "win/CrashBox.h"

#include <windows.h>

#include "win/BoxOwner.h"
#include "win/CrashPath.h"

namespace {

// A thread timer fires only from a running message loop: the box's, once it is on the screen.
void CALLBACK NoteBoxUp(HWND, UINT, UINT_PTR nTimer, DWORD)
{
    KillTimer(nullptr, nTimer);
    EnterPhase(CrashPhase::BOX_UP);
}

} // namespace

void ShowCrashBox(const char* szText)
{
    ShowCursor(TRUE);
    HWND hOwner = FindBoxOwner();
    SetForegroundWindow(hOwner);
    ShowCursor(TRUE);
    SetTimer(nullptr, 0, USER_TIMER_MINIMUM, NoteBoxUp);
    MessageBoxA(hOwner, szText, "Crash Information", MB_OK);
    EnterPhase(CrashPhase::BOX_CLOSED);
    SetForegroundWindow(FindBoxOwner());
}
