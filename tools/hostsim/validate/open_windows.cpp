#include "open_windows.h"

#include "plugin_host/paint_window.h"
#include "win32/utf8.h"

namespace hostsim {
namespace {

constexpr size_t MostWindows = 4;
constexpr size_t LongestText = 200;  // characters of a title or a text, beyond which "..."

// A window's text as the system keeps it, which another process may read without sending the
// window a message (it may not answer one).
std::string TextOf(HWND window) {
    wchar_t text[512] = {};
    const int length = InternalGetWindowText(window, text, static_cast<int>(std::size(text)));
    std::string utf8 =
        win32::Utf8(std::wstring(text, length > 0 ? static_cast<size_t>(length) : 0));
    for (char& c : utf8)
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    if (utf8.size() > LongestText) utf8 = utf8.substr(0, LongestText) + "...";
    return utf8;
}

std::string ClassOf(HWND window) {
    wchar_t name[128] = {};
    const int length = GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return win32::Utf8(std::wstring(name, length > 0 ? static_cast<size_t>(length) : 0));
}

// What a dialog holds: the texts of its static controls, the captions of its buttons, and
// whether it holds anything else.
struct DialogParts {
    std::vector<std::string> texts;
    std::vector<std::string> buttons;
    bool other = false;
};

BOOL CALLBACK AddPart(HWND control, LPARAM parameter) {
    auto& parts = *reinterpret_cast<DialogParts*>(parameter);
    const std::string kind = ClassOf(control);
    const std::string text = TextOf(control);
    if (CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, kind.c_str(), -1, "Static", -1) ==
        CSTR_EQUAL) {
        if (!text.empty()) parts.texts.push_back(text);
    } else if (CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, kind.c_str(), -1, "Button", -1) ==
               CSTR_EQUAL) {
        parts.buttons.push_back(text);
    } else {
        parts.other = true;
    }
    return TRUE;
}

std::string Describe(HWND window) {
    const std::string kind = ClassOf(window);
    const std::string title = TextOf(window);
    const std::string titled = title.empty() ? std::string() : " \"" + title + "\"";
    if (kind != "#32770") return "a window" + titled + " of the class \"" + kind + "\"";
    DialogParts parts;
    EnumChildWindows(window, AddPart, reinterpret_cast<LPARAM>(&parts));
    std::string says;
    for (const std::string& text : parts.texts) says += (says.empty() ? "" : " ") + text;
    std::string buttons;
    for (std::string button : parts.buttons) {
        std::erase(button, '&');
        buttons += (buttons.empty() ? "" : ", ") + button;
    }
    const bool messageBox = !parts.other && !parts.buttons.empty();
    return std::string(messageBox ? "a message box" : "a dialog") + titled +
           (says.empty() ? std::string() : " that says \"" + says + "\"") +
           (buttons.empty() ? std::string() : " (" + buttons + ")");
}

struct Search {
    DWORD processId;
    std::vector<std::string> found;
};

BOOL CALLBACK AddWindow(HWND window, LPARAM parameter) {
    auto& search = *reinterpret_cast<Search*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search.processId || !IsWindowVisible(window)) return TRUE;
    if (ClassOf(window) == win32::Utf8(plugin_host::PaintWindow::ClassName())) return TRUE;
    search.found.push_back(Describe(window));
    return search.found.size() < MostWindows;
}

}  // namespace

std::vector<std::string> OpenWindowsOf(DWORD processId) {
    Search search{processId, {}};
    EnumWindows(AddWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace hostsim
