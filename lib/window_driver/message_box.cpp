/*
 * Finds a process's dialog by window class, copies its captions, and closes it with a posted
 * command, polling until the window is gone.
 */
#include "message_box.h"

#include "win32/wait_until.h"
#include "window_query.h"

namespace window_driver {

std::optional<MessageBoxInfo> FindMessageBox(DWORD processId) {
    for (HWND window : TopLevelWindows(processId)) {
        if (ClassName(window) != "#32770") continue;
        MessageBoxInfo box;
        box.window = window;
        box.title = WindowTitle(window);
        for (HWND child : ChildWindows(window)) {
            const std::string childClass = ClassName(child);
            // An empty caption, as an icon's static may have, leaves the text open for the next
            // static.
            if (childClass == "Static" && box.text.empty()) box.text = WindowTitle(child);
            if (childClass == "Button") box.buttons.push_back(WindowTitle(child));
        }
        return box;
    }
    return std::nullopt;
}

bool PressOk(const MessageBoxInfo& box, DWORD timeoutMs) {
    HWND ok = GetDlgItem(box.window, IDOK);
    // Posted, not sent: a hung dialog thread cannot hold us here beyond `timeoutMs`.
    PostMessageA(box.window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(ok));
    // A box already gone gives true at once.
    return win32::WaitUntil([&] { return !IsWindow(box.window); }, timeoutMs, 2);
}

}  // namespace window_driver
