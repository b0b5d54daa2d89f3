// The viewer blockpeek.exe, started and worked from outside as a user would: its form and
// controls found by window class, Button1 pressed, its message boxes read and closed, its memo
// read line by line, and the form closed. What it knows is the viewer's form (TForm1 and its
// controls, twelve lines a press); the work on windows as such is lib/window_driver's.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

#include "win32/child_process.h"
#include "window_driver/message_box.h"
#include "win32/program_folder.h"
#include "result/result.h"

namespace viewer_driver {

struct PressOutcome {
    // The box the press put up (already closed with OK).
    std::optional<window_driver::MessageBoxInfo> box;
    std::vector<std::string> newLines;  // lines of the memo after those before the press
    bool settled = false;               // false: neither twelve lines nor a box came in time
};

class Viewer {
public:
    // Starts `program` (by default blockpeek.exe beside the running program) and waits for its
    // form, a visible "TForm1" window titled "Form1"; why not, when none comes.
    static result::Result<Viewer> Start(
        const std::string& program = win32::PathBeside("blockpeek.exe"));

    Viewer(Viewer&&) noexcept = default;
    Viewer& operator=(Viewer&&) = delete;
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;
    // Closes a box left open and the form; a viewer that does not end is terminated.
    ~Viewer();

    HWND Form() const { return form_; }
    HANDLE Process() const { return process_.Process(); }
    DWORD ProcessId() const { return process_.ProcessId(); }
    DWORD UiThreadId() const { return GetWindowThreadProcessId(form_, nullptr); }
    bool Running() const { return process_.Running(); }

    // The form's child of that window class whose text is `text`; null if there is none.
    HWND Control(std::string_view className, std::string_view text) const;
    // The first child of that class (the memo and the button are alone in theirs).
    HWND ControlOfClass(std::string_view className) const;

    // The memo's logical lines (WM_GETTEXT split on CR LF; word wrapping does not split them).
    std::vector<std::string> MemoLines() const;

    // Presses Button1 (a posted BM_CLICK: the handler may open a modal box, which a sent message
    // would wait for) and waits until twelve more lines have come or a box has opened; a box is
    // read and closed with OK. Returns once the handler has ended.
    PressOutcome Press(DWORD timeoutMs = 20000);
    // The same with a key pressed and released on `control` (see PostKey) instead of the click.
    PressOutcome PressWithKey(HWND control, WORD virtualKey, DWORD timeoutMs = 20000);

    // A message box of the viewer's process: what ShowMessage puts up.
    std::optional<window_driver::MessageBoxInfo> FindMessageBox() const;
    // Presses the box's OK button and waits until the box has gone and the handler has ended.
    bool CloseMessageBox(const window_driver::MessageBoxInfo& box, DWORD timeoutMs = 10000);

    // Returns once the viewer's UI thread has handled what it was busy with (see viewer.cpp).
    bool Sync() const;

    // Returns once the viewer has handled every message posted to it before the call, and any
    // that those posted in turn (a key's characters): two marker selections of the memo are
    // posted after them and waited for. Not for use while a modal box is open.
    bool Flush() const;

    // The control that has the keyboard focus in the viewer's UI thread, or null.
    HWND FocusedControl() const;
    // Gives `control` the focus, through the viewer's input state joined to ours for the call.
    bool Focus(HWND control) const;
    // A key pressed and released on `control`, which has the focus, as the keyboard would post
    // it: WM_KEYDOWN and WM_KEYUP, with the key's scan code, for the program's message loop.
    void PostKey(HWND control, WORD virtualKey) const;
    // PostKey, then returns once the focus has moved away from `from` (true) or the wait has
    // ended (false).
    bool PressKeyAndWaitForFocusToLeave(WORD virtualKey, HWND from, DWORD timeoutMs = 5000) const;
    // Characters typed into `control` (WM_CHAR, as a keyboard's keys become after translation).
    void Type(HWND control, std::string_view characters) const;

    // Posts WM_CLOSE to the form and waits for the end; the exit code, or nothing on time-out.
    std::optional<DWORD> Close(DWORD timeoutMs = 20000);

private:
    Viewer(win32::ChildProcess process, HWND form);
    // Runs `press` and waits for its outcome: twelve more lines, or a box (read and closed).
    PressOutcome AwaitPress(const std::function<void()>& press, DWORD timeoutMs);

    win32::ChildProcess process_;
    HWND form_ = nullptr;
};

}  // namespace viewer_driver
