// Reading another process's windows: finding them, their class, text and place.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

namespace window_driver {

std::string ClassName(HWND window);
// The text as the window's own procedure gives it (WM_GETTEXT), which for an edit control is its
// content; GetWindowText would give another process only the text the window was created with.
std::string WindowText(HWND window);
// GetWindowText: the title that the system keeps, enough for top-level windows and statics.
std::string WindowTitle(HWND window);

// The visible top-level windows of a process.
std::vector<HWND> TopLevelWindows(DWORD processId);
// The direct children of `parent`, in the order of the window list.
std::vector<HWND> ChildWindows(HWND parent);

// The window's outer rectangle in the client coordinates of `parent`.
RECT RectInClient(HWND window, HWND parent);
RECT ScreenRect(HWND window);

// Lines of a text split on CR LF; a final CR LF ends the last line and does not begin another.
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace window_driver
