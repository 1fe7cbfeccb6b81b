/*
 * Lists a desktop's windows or a box's controls by passing a pointer to a local result through
 * LPARAM to a callback, which adds the matches before the enumeration returns.
 */
#include "DesktopWindows.h"

namespace {

struct WindowSearch {
    DWORD dwProcessId;
    const char* szClass;
    std::vector<HWND> found;
};

BOOL CALLBACK NoteWindow(HWND hWnd, LPARAM lParam)
{
    auto* pSearch = reinterpret_cast<WindowSearch*>(lParam);
    DWORD dwProcessId = 0;
    GetWindowThreadProcessId(hWnd, &dwProcessId);
    const bool bProcess = pSearch->dwProcessId == ANY_PROCESS || dwProcessId == pSearch->dwProcessId;
    if (bProcess && IsWindowVisible(hWnd) && ClassOf(hWnd) == pSearch->szClass)
        pSearch->found.push_back(hWnd);
    // TRUE keeps the enumeration going after a match, so several open boxes are all found.
    return TRUE;
}

BOOL CALLBACK NoteControl(HWND hWnd, LPARAM lParam)
{
    if (IsWindowVisible(hWnd))
        reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hWnd);
    return TRUE;
}

} // namespace

std::string ClassOf(HWND hWnd)
{
    // Zeroed, so a failed call gives an empty string; a longer class name is cut to 63 characters.
    char sz[64] = {};
    GetClassNameA(hWnd, sz, sizeof sz);
    return sz;
}

std::string TextOf(HWND hWnd)
{
    char sz[256] = {};
    GetWindowTextA(hWnd, sz, sizeof sz);
    return sz;
}

std::vector<HWND> WindowsOf(HDESK hDesktop, DWORD dwProcessId, const char* szClass)
{
    WindowSearch search = { dwProcessId, szClass, {} };
    // If the enumeration fails, the result is simply empty.
    EnumDesktopWindows(hDesktop, NoteWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<HWND> VisibleControlsOf(HWND hBox)
{
    std::vector<HWND> controls;
    // Also visits children of children, not just direct ones.
    EnumChildWindows(hBox, NoteControl, reinterpret_cast<LPARAM>(&controls));
    return controls;
}

