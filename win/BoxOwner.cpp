/*
 * Enumerates the top-level windows and keeps the first that passes the process, title and answer
 * checks, cheapest first.
 */
#include "win/BoxOwner.h"

namespace {

constexpr UINT ANSWER_TIMEOUT_MS = 250;

struct OwnerSearch {
    DWORD dwProcessId;
    HWND hOwner;
};

BOOL CALLBACK ConsiderOwner(HWND hWnd, LPARAM lParam)
{
    auto* pSearch = reinterpret_cast<OwnerSearch*>(lParam);
    DWORD dwProcessId = 0;
    GetWindowThreadProcessId(hWnd, &dwProcessId);
    // The stored title, read without a message to the window's thread, which may not answer.
    wchar_t wszTitle[2];
    // Two characters hold one letter and the terminator, enough to tell an empty title from any
    // other.
    if (dwProcessId != pSearch->dwProcessId || InternalGetWindowText(hWnd, wszTitle, 2) != 0)
        return TRUE;
    DWORD_PTR nResult;
    if (SendMessageTimeoutA(hWnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, ANSWER_TIMEOUT_MS, &nResult) == 0)
        return TRUE;
    pSearch->hOwner = hWnd;
    return FALSE;
}

} // namespace

HWND FindBoxOwner()
{
    OwnerSearch search = { GetCurrentProcessId(), nullptr };
    // The result is not checked, since EnumWindows also returns FALSE when the callback stops it
    // on a find.
    EnumWindows(ConsiderOwner, reinterpret_cast<LPARAM>(&search));
    return search.hOwner;
}
