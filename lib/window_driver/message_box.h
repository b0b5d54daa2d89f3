// The message boxes of another process, found among its top-level windows, read and closed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <windows.h>

namespace window_driver {

// A "#32770" dialog of a process: what MessageBox (and the class library's ShowMessage) puts up.
struct MessageBoxInfo {
    HWND window = nullptr;
    std::string title;
    std::string text;                  // its static text
    std::vector<std::string> buttons;  // the captions of its buttons
};

// The first visible dialog among the top-level windows of `processId`, read; nothing if none.
std::optional<MessageBoxInfo> FindMessageBox(DWORD processId);

// Presses the box's OK button and waits until the box has gone (false: it was still there after
// `timeoutMs`).
bool PressOk(const MessageBoxInfo& box, DWORD timeoutMs);

}  // namespace window_driver
