#include "win/CrashBox.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

#include "host/HostContract.h"
#include "win/BoxOwner.h"
#include "win/CheckedRead.h"
#include "win/CrashPath.h"
#include "win/LoaderLock.h"
#include "win/TakeSnapshot.h"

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

bool g_bBoxPrepared;

} // namespace

// A thread's first window sets up its part of the window system: under Wine some 20 ms that the box
// paid at the crash. Made while the game's window exists, on v1.0 US, whose address of it this is:
// the process's window system is up by then, so the window loads no display driver into a process
// that has none (a box at such a process's end would not close); and only while the loader's lock
// is free, which the window's set-up might wait for. Destroyed at once, and with it the input
// method's window that the system made beside it: the thread keeps no window that would have to
// answer messages sent to every window.
void PrepareCrashBox()
{
    uint32_t dwWindow = 0;
    if (g_bBoxPrepared || !ReadStruct(GAME_WINDOW, dwWindow) || dwWindow == 0 ||
        BuildOf(ReadBuildWords()) != GameBuild::V10_US || !LoaderLockIsFree())
        return;
    const HWND hWindow = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (hWindow != nullptr)
        DestroyWindow(hWindow);
    g_bBoxPrepared = true;
}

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
