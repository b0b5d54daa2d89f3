#include "window_input.h"

#include "win32/wait_until.h"

namespace window_driver {

bool Sync(HWND window) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result) != 0;
}

HWND FocusedControl(DWORD threadId) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(threadId, &info)) return nullptr;
    return info.hwndFocus;
}

bool Focus(HWND topLevel, HWND control) {
    const DWORD ours = GetCurrentThreadId();
    const DWORD theirs = GetWindowThreadProcessId(topLevel, nullptr);
    if (!AttachThreadInput(ours, theirs, TRUE)) return false;
    if (GetForegroundWindow() != topLevel) SetForegroundWindow(topLevel);
    // Activating the window may hand the focus to the window's own choice of control a moment
    // later; the focus counts as given once it has stayed where it was put for 50 ms.
    const bool focused = win32::WaitUntil(
        [&] {
            SetFocus(control);
            Sync(topLevel);
            Sleep(50);
            return GetFocus() == control && FocusedControl(theirs) == control;
        },
        5000, 0);
    AttachThreadInput(ours, theirs, FALSE);
    return focused;
}

void PostKey(HWND control, WORD virtualKey) {
    const UINT scanCode = MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC);
    // Repeat count 1 and the scan code; a release adds "was down" and "being released".
    const UINT downBits = 1u | (scanCode << 16);
    const UINT upBits = downBits | (1u << 30) | (1u << 31);
    PostMessageA(control, WM_KEYDOWN, virtualKey, static_cast<LPARAM>(downBits));
    PostMessageA(control, WM_KEYUP, virtualKey, static_cast<LPARAM>(upBits));
}

void Type(HWND control, std::string_view characters) {
    for (const char c : characters)
        PostMessageA(control, WM_CHAR, static_cast<unsigned char>(c), 1);
}

}  // namespace window_driver
