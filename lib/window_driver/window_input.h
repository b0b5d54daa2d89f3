// Input for a window of another thread or process, as the keyboard and the user would give it:
// the focus, keys and characters; and waiting until the window's thread has caught up.
#pragma once

#include <string_view>

#include <windows.h>

namespace window_driver {

// Returns once the thread of `window` has handled what it was busy with: a message sent to the
// window is handled the next time that thread asks for messages. Messages posted before are not
// all behind it, so callers wait for their effect first. False when 10 s were not enough.
bool Sync(HWND window);

// The control that has the keyboard focus in thread `threadId`, or null.
HWND FocusedControl(DWORD threadId);
// Gives `control`, a control of the top-level window `topLevel`, the focus, through the window's
// input state joined to ours for the call.
bool Focus(HWND topLevel, HWND control);

// A key pressed and released on `control`, which has the focus, as the keyboard would post it:
// WM_KEYDOWN and WM_KEYUP, with the key's scan code, for the program's message loop.
void PostKey(HWND control, WORD virtualKey);
// Characters typed into `control` (WM_CHAR, as a keyboard's keys become after translation).
void Type(HWND control, std::string_view characters);

}  // namespace window_driver
