#include "win/CrashBox.h"

#include <windows.h>

#include <cstring>

#include "win/BoxOwner.h"
#include "win/CrashPath.h"

namespace {

// A thread timer fires only from a running message loop: the box's, once it is on the screen.
void CALLBACK NoteBoxUp(HWND, UINT, UINT_PTR nTimer, DWORD)
{
    KillTimer(nullptr, nTimer);
    EnterPhase(CrashPhase::BOX_UP);
}

constexpr INT_PTR MOVED_AGAIN_RESULT = 0x4D56;   // neither IDYES nor IDNO: the box closed by itself

bool (*g_pMovedAgain)();

BOOL CALLBACK CloseMessageBox(HWND hWindow, LPARAM)
{
    char szClass[16];
    if (GetClassNameA(hWindow, szClass, sizeof szClass) != 0 && strcmp(szClass, "#32770") == 0)
        EndDialog(hWindow, MOVED_AGAIN_RESULT);
    return TRUE;
}

// The box's own message loop runs this thread timer: the box is this thread's only dialog.
void CALLBACK CheckMovedAgain(HWND, UINT, UINT_PTR, DWORD)
{
    if (g_pMovedAgain())
        EnumThreadWindows(GetCurrentThreadId(), CloseMessageBox, 0);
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

FreezeAnswer AskAboutFreeze(const char* szText, const char* szTitle, DWORD dwStepMs, bool (*pMovedAgain)())
{
    g_pMovedAgain = pMovedAgain;
    const UINT_PTR nTimer = SetTimer(nullptr, 0, dwStepMs, CheckMovedAgain);
    const int nAnswer = MessageBoxA(nullptr, szText, szTitle,
                                    MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 | MB_TOPMOST | MB_SETFOREGROUND);
    KillTimer(nullptr, nTimer);
    if (nAnswer == IDYES)
        return FreezeAnswer::END_GAME;
    return nAnswer == MOVED_AGAIN_RESULT ? FreezeAnswer::MOVED_AGAIN : FreezeAnswer::KEEP_WAITING;
}
