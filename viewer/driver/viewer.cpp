#include "viewer.h"

#include "win32/wait_until.h"
#include "window_driver/window_input.h"
#include "window_driver/window_query.h"

namespace viewer_driver {

using window_driver::ChildWindows;
using window_driver::ClassName;
using window_driver::MessageBoxInfo;
using window_driver::SplitLines;
using window_driver::TopLevelWindows;
using window_driver::WindowText;
using window_driver::WindowTitle;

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

result::Result<Viewer> Viewer::Start(const std::string& program) {
    auto started = win32::ChildProcess::Start(program, {}, {});
    if (!started) return result::Failure(started.error());
    win32::ChildProcess& process = *started;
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
    if (ended) return result::Failure(program + " ended before showing its form");
    return result::Failure(program + " showed no visible TForm1 window titled Form1");
}

Viewer::Viewer(win32::ChildProcess process, HWND form)
    : process_(std::move(process)), form_(form) {}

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
    return window_driver::FindMessageBox(process_.ProcessId());
}

bool Viewer::CloseMessageBox(const MessageBoxInfo& box, DWORD timeoutMs) {
    if (!window_driver::PressOk(box, timeoutMs)) return false;
    return Sync();
}

bool Viewer::Sync() const {
    // A sent message is handled the next time the UI thread asks for messages: after the handler
    // that runs now has returned, since nothing the viewer does in it pumps messages once its box
    // is gone. Messages posted before are not all behind it, so callers wait for their effect
    // first.
    return window_driver::Sync(form_);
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

HWND Viewer::FocusedControl() const { return window_driver::FocusedControl(UiThreadId()); }

bool Viewer::Focus(HWND control) const { return window_driver::Focus(form_, control); }

void Viewer::PostKey(HWND control, WORD virtualKey) const {
    window_driver::PostKey(control, virtualKey);
}

bool Viewer::PressKeyAndWaitForFocusToLeave(WORD virtualKey, HWND from, DWORD timeoutMs) const {
    PostKey(from, virtualKey);
    return win32::WaitUntil([&] { return FocusedControl() != from; }, timeoutMs, PollMs);
}

void Viewer::Type(HWND control, std::string_view characters) const {
    window_driver::Type(control, characters);
}

std::optional<DWORD> Viewer::Close(DWORD timeoutMs) {
    PostMessageA(form_, WM_CLOSE, 0, 0);
    return process_.WaitForExit(timeoutMs);
}

}  // namespace viewer_driver
