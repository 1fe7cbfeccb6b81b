// The windows of a desktop as the driver looks at them: the crash box, its caption, text and
// controls.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

constexpr const char* BOX_CLASS = "#32770";
constexpr const char* BOX_CAPTION = "Crash Information";
constexpr int BOX_TEXT_ID = 0xFFFF;             // the static text of a message box
constexpr DWORD ANY_PROCESS = 0;                // no window belongs to process 0, the idle one

std::string ClassOf(HWND hWnd);
std::string TextOf(HWND hWnd);

// The visible top-level windows of the class on the desktop, of one process or of ANY_PROCESS.
std::vector<HWND> WindowsOf(HDESK hDesktop, DWORD dwProcessId, const char* szClass);

std::vector<HWND> VisibleControlsOf(HWND hBox);
