#include "viewer.h"

#include <stdexcept>

#include "wait_until.h"
#include "window_query.h"

namespace viewer_driver {
namespace {

constexpr DWORD FormTimeoutMs = 30000;
constexpr DWORD PollMs = 2;
constexpr std::size_t LinesPerPress = 12;

std::optional<HWND> FindForm(DWORD processId) {
    for (HWND window : TopLevelWindows(processId))
        if (ClassName(window) == "TForm1" && WindowTitle(window) == "Form1") return window;
    return std::nullopt;
}

}  // namespace

Viewer Viewer::Start(const std::string& program) {
    ChildProcess process = ChildProcess::Start(program, {}, {});
    std::optional<HWND> form;
    bool ended = false;
    win32::WaitUntil(
        [&] {
            form = FindForm(process.ProcessId());
            ended = !form && !process.Running();
            return form || ended;
        },
        FormTimeoutMs, 20);
    if (form) return Viewer(std::move(process), *form);
    if (ended) throw std::runtime_error(program + " ended before showing its form");
    throw std::runtime_error(program + " showed no visible TForm1 window titled Form1");
}

Viewer::Viewer(ChildProcess process, HWND form) : process_(std::move(process)), form_(form) {}

Viewer::~Viewer() {
    if (!process_.Running()) return;
    if (const auto box = FindMessageBox()) CloseMessageBox(*box, 2000);
    PostMessageA(form_, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process_.Process(), 5000) != WAIT_OBJECT_0) process_.Terminate();
}

HWND Viewer::Control(std::string_view className, std::string_view text) const {
    for (HWND child : ChildWindows(form_))
        if (ClassName(child) == className && WindowText(child) == text) return child;
    return nullptr;
}

HWND Viewer::ControlOfClass(std::string_view className) const {
    for (HWND child : ChildWindows(form_))
        if (ClassName(child) == className) return child;
    return nullptr;
}

std::vector<std::string> Viewer::MemoLines() const {
    HWND memo = ControlOfClass("TMemo");
    return memo ? SplitLines(WindowText(memo)) : std::vector<std::string>{};
}

PressOutcome Viewer::Press(DWORD timeoutMs) {
    HWND button = Control("TButton", "Button1");
    if (button == nullptr) return {};
    return AwaitPress([button] { PostMessageA(button, BM_CLICK, 0, 0); }, timeoutMs);
}

PressOutcome Viewer::PressWithKey(HWND control, WORD virtualKey, DWORD timeoutMs) {
    return AwaitPress([this, control, virtualKey] { PostKey(control, virtualKey); }, timeoutMs);
}

PressOutcome Viewer::AwaitPress(const std::function<void()>& press, DWORD timeoutMs) {
    PressOutcome outcome;
    HWND memo = ControlOfClass("TMemo");
    if (memo == nullptr) return outcome;
    const std::size_t before = MemoLines().size();
    LRESULT lengthBefore = SendMessageA(memo, WM_GETTEXTLENGTH, 0, 0);

    press();
    win32::WaitUntil(
        [&] {
            if (auto box = FindMessageBox()) {
                outcome.box = std::move(box);
                outcome.settled = CloseMessageBox(*outcome.box);
                return true;
            }
            // The whole text is read only when its length has moved: the memo may be long.
            const LRESULT length = SendMessageA(memo, WM_GETTEXTLENGTH, 0, 0);
            if (length == lengthBefore) return false;
            lengthBefore = length;
            if (MemoLines().size() < before + LinesPerPress) return false;
            outcome.settled = Sync();
            return true;
        },
        timeoutMs, PollMs);
    const std::vector<std::string> lines = MemoLines();
    if (lines.size() > before)
        outcome.newLines.assign(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end());
    return outcome;
}

std::optional<MessageBoxInfo> Viewer::FindMessageBox() const {
    for (HWND window : TopLevelWindows(process_.ProcessId())) {
        if (ClassName(window) != "#32770") continue;
        MessageBoxInfo box;
        box.window = window;
        box.title = WindowTitle(window);
        for (HWND child : ChildWindows(window)) {
            const std::string childClass = ClassName(child);
            if (childClass == "Static" && box.text.empty()) box.text = WindowTitle(child);
            if (childClass == "Button") box.buttons.push_back(WindowTitle(child));
        }
        return box;
    }
    return std::nullopt;
}

bool Viewer::CloseMessageBox(const MessageBoxInfo& box, DWORD timeoutMs) {
    HWND ok = GetDlgItem(box.window, IDOK);
    PostMessageA(box.window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(ok));
    if (!win32::WaitUntil([&] { return !IsWindow(box.window); }, timeoutMs, PollMs)) return false;
    return Sync();
}

bool Viewer::Sync() const {
    // A sent message is handled the next time the UI thread asks for messages: after the handler
    // that runs now has returned, since nothing the viewer does in it pumps messages once its box
    // is gone. Messages posted before are not all behind it, so callers wait for their effect
    // first.
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(form_, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result) != 0;
}

bool Viewer::Flush() const {
    HWND memo = ControlOfClass("TMemo");
    if (memo == nullptr) return false;
    // Posted messages of one thread are taken in order; a marker seen means all before it were
    // handled. Characters that a handled key posts come after the first marker, so a second
    // marker follows. The caret positions are unlikely to arise from the input itself.
    for (const WPARAM marker : {WPARAM{3}, WPARAM{4}}) {
        PostMessageA(memo, EM_SETSEL, marker, static_cast<LPARAM>(marker));
        const bool seen = win32::WaitUntil(
            [&] {
                const auto selection = static_cast<DWORD>(SendMessageA(memo, EM_GETSEL, 0, 0));
                return LOWORD(selection) == marker && HIWORD(selection) == marker;
            },
            10000, PollMs);
        if (!seen) return false;
    }
    return Sync();
}

HWND Viewer::FocusedControl() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(UiThreadId(), &info)) return nullptr;
    return info.hwndFocus;
}

bool Viewer::Focus(HWND control) const {
    const DWORD ours = GetCurrentThreadId();
    const DWORD theirs = UiThreadId();
    if (!AttachThreadInput(ours, theirs, TRUE)) return false;
    if (GetForegroundWindow() != form_) SetForegroundWindow(form_);
    // Activating the form may hand the focus to the form's own choice of control a moment
    // later; the focus counts as given once it has stayed where it was put for 50 ms.
    const bool focused = win32::WaitUntil(
        [&] {
            SetFocus(control);
            Sync();
            Sleep(50);
            return GetFocus() == control && FocusedControl() == control;
        },
        5000, 0);
    AttachThreadInput(ours, theirs, FALSE);
    return focused;
}

void Viewer::PostKey(HWND control, WORD virtualKey) const {
    const UINT scanCode = MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC);
    // Repeat count 1 and the scan code; a release adds "was down" and "being released".
    const UINT downBits = 1u | (scanCode << 16);
    const UINT upBits = downBits | (1u << 30) | (1u << 31);
    PostMessageA(control, WM_KEYDOWN, virtualKey, static_cast<LPARAM>(downBits));
    PostMessageA(control, WM_KEYUP, virtualKey, static_cast<LPARAM>(upBits));
}

bool Viewer::PressKeyAndWaitForFocusToLeave(WORD virtualKey, HWND from, DWORD timeoutMs) const {
    PostKey(from, virtualKey);
    return win32::WaitUntil([&] { return FocusedControl() != from; }, timeoutMs, PollMs);
}

void Viewer::Type(HWND control, std::string_view characters) const {
    for (const char c : characters)
        PostMessageA(control, WM_CHAR, static_cast<unsigned char>(c), 1);
}

std::optional<DWORD> Viewer::Close(DWORD timeoutMs) {
    PostMessageA(form_, WM_CLOSE, 0, 0);
    return process_.WaitForExit(timeoutMs);
}

}  // namespace viewer_driver
