/*
 * Queries windows through Win32 and keeps no state between calls. TopLevelWindows turns a process
 * id into handles, and ChildWindows goes down one level from a handle. A failed text read comes
 * back as an empty string, the same as a window without text. WindowText sends two messages with a
 * timeout each, so it can take up to 20 s.
 */
#include "window_query.h"

namespace window_driver {
namespace {

// Sent messages to another process wait for it; this bound keeps a hung program from hanging us.
constexpr UINT SendTimeoutMs = 10000;

// EnumWindows visits the windows of all processes, so the filter is here; `context` is the address
// of the pair in TopLevelWindows. Returning TRUE keeps the enumeration going.
BOOL CALLBACK CollectTopLevel(HWND window, LPARAM context) {
    auto* found = reinterpret_cast<std::pair<DWORD, std::vector<HWND>>*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == found->first && IsWindowVisible(window)) found->second.push_back(window);
    return TRUE;
}

}  // namespace

std::string ClassName(HWND window) {
    char name[256];
    const int length = GetClassNameA(window, name, sizeof name);
    return std::string(name, static_cast<std::size_t>(length > 0 ? length : 0));
}

std::string WindowText(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, SendTimeoutMs, &length))
        return {};
    // WM_GETTEXT counts the terminating null in the buffer size: 5 characters need 6 bytes.
    std::string text(length + 1, '\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                             SMTO_NORMAL, SendTimeoutMs, &copied))
        return {};
    // Drops the terminator, and the surplus when the announced length was too high.
    text.resize(copied);
    return text;
}

std::string WindowTitle(HWND window) {
    // Longer titles are cut to 1023 characters.
    char title[1024];
    const int length = GetWindowTextA(window, title, sizeof title);
    return std::string(title, static_cast<std::size_t>(length > 0 ? length : 0));
}

std::vector<HWND> TopLevelWindows(DWORD processId) {
    std::pair<DWORD, std::vector<HWND>> found{processId, {}};
    EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&found));
    return found.second;
}

std::vector<HWND> ChildWindows(HWND parent) {
    std::vector<HWND> children;
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

RECT RectInClient(HWND window, HWND parent) {
    RECT rect = ScreenRect(window);
    // A null source window means screen coordinates; the RECT is passed as its two corner points.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

RECT ScreenRect(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        // "a\r\n\r\nb" gives "a", "" and "b"; empty text gives no lines.
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

}  // namespace window_driver
