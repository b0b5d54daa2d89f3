#include "host_window.h"

#include <utility>

#include "player_actions.h"
#include "win32/system_message.h"
#include "win32/utf8.h"

namespace hostsim {

using result::Failure;

namespace {

constexpr char WindowClassName[] = "HostsimWindow";
constexpr int Margin = 12;
constexpr int LabelHeight = 26;
constexpr UINT_PTR HeldTimer = 1;  // runs while the system holds the thread (onHeld)

// The items of the menu of the right click.
constexpr UINT MenuSettings = 1;
constexpr UINT MenuVisualizer = 2;

// clang-format off
constexpr PlayerKey Keys[] = {
    {VK_SPACE,  false, WindowEventKind::PauseKey,      "Space"},
    {'N',       false, WindowEventKind::NextKey,       "N"},
    {VK_RIGHT,  false, WindowEventKind::NextKey,       "Right"},
    {'P',       false, WindowEventKind::PreviousKey,   "P"},
    {VK_LEFT,   true,  WindowEventKind::SeekBack,      "Ctrl+Left"},
    {VK_RIGHT,  true,  WindowEventKind::SeekForward,   "Ctrl+Right"},
    {'L',       false, WindowEventKind::LoopKey,       "L"},
    {'A',       false, WindowEventKind::MarkA,         "A"},
    {'B',       false, WindowEventKind::MarkB,         "B"},
    {VK_UP,     false, WindowEventKind::VolumeUp,      "Up"},
    {VK_DOWN,   false, WindowEventKind::VolumeDown,    "Down"},
    {'M',       false, WindowEventKind::MuteKey,       "M"},
    {VK_F11,    false, WindowEventKind::FullScreenKey, "F11"},
    {VK_F1,     false, WindowEventKind::HelpKey,       "F1"},
    {VK_ESCAPE, false, WindowEventKind::Close,         "Esc"},
};
// clang-format on

// Keys whose scan code the keyboard marks as extended.
bool IsExtendedKey(UINT key) {
    return (key >= VK_PRIOR && key <= VK_DOWN) || key == VK_INSERT || key == VK_DELETE;
}

}  // namespace

std::span<const PlayerKey> PlayerKeys() { return Keys; }

std::optional<WindowEventKind> PlayerKeyFor(UINT key, bool control) {
    for (const PlayerKey& row : Keys)
        if (row.key == key && row.control == control) return row.kind;
    return std::nullopt;
}

const char* KeysLine() {
    return "keys: Space pause or resume, N or Right next song, P previous song, Ctrl+Left or "
           "Ctrl+Right 5 s back or on, L loop the song, A then B loop the passage between them, "
           "Up or Down volume, M mute, F11 or Alt+Return full screen, F1 these keys, Esc end; "
           "right click: the visualizer's settings, on or off";
}

LONGLONG PerformanceNow() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

LONGLONG PerformanceFrequency() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

HostRect HostWindow::TargetRect() const {
    HostRect rect{};
    rect.top = Margin;
    rect.left = Margin;
    rect.bottom = static_cast<int16_t>(clientHeight_ - LabelHeight);
    rect.right = static_cast<int16_t>(clientWidth_ - Margin);
    return rect;
}

DWORD HostWindow::Style() const {
    const DWORD fixed = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    return resizable_ ? fixed | WS_THICKFRAME | WS_MAXIMIZEBOX : fixed;
}

result::Result<void> HostWindow::Create(const std::string& title, bool resizable, int width,
                                        int height) {
    resizable_ = resizable;
    title_ = title;
    clientWidth_ = width;
    clientHeight_ = height;
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = WindowClassName;
    // No background brush: the host paints its margin and the plug-in its rectangle.
    if (!RegisterClassA(&windowClass))
        if (const DWORD error = GetLastError(); error != ERROR_CLASS_ALREADY_EXISTS)
            return Failure("cannot register the window class: " + win32::SystemErrorText(error));
    RECT outer{0, 0, width, height};
    AdjustWindowRect(&outer, Style(), FALSE);
    window_.reset(CreateWindowExA(0, WindowClassName, title.c_str(), Style(), 40, 40,
                                  outer.right - outer.left, outer.bottom - outer.top, nullptr,
                                  nullptr, instance, this));
    if (!window_)
        return Failure("cannot create the window: " + win32::SystemErrorText(GetLastError()));
    ShowWindow(window_.get(), SW_SHOWNORMAL);
    UpdateWindow(window_.get());
    Pump();
    events_.clear();  // the first size is the one asked for, not the user's doing
    return {};
}

void HostWindow::Sized(WPARAM kind, int width, int height) {
    if (kind == SIZE_MINIMIZED) {
        if (!minimised_) events_.push_back({WindowEventKind::Minimised});
        minimised_ = true;
        return;
    }
    if (kind != SIZE_RESTORED && kind != SIZE_MAXIMIZED) return;
    if (minimised_) {
        minimised_ = false;
        events_.push_back({WindowEventKind::Restored});
    }
    if (width == clientWidth_ && height == clientHeight_) return;
    clientWidth_ = width;
    clientHeight_ = height;
    events_.push_back({WindowEventKind::Resized, width, height});
    InvalidateRect(window_.get(), nullptr, FALSE);
}

LRESULT CALLBACK HostWindow::WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<HostWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!self) return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
        case WM_ERASEBKGND:
            return 1;  // painted in WM_PAINT, margin only, so the plug-in's colour does not flash
        case WM_PAINT: {
            PAINTSTRUCT paint;
            const HDC dc = BeginPaint(window, &paint);
            self->PaintMargin(dc);
            self->DrawLabel(dc);
            EndPaint(window, &paint);
            if (!self->minimised_ &&
                (self->events_.empty() || self->events_.back().kind != WindowEventKind::Repaint))
                self->events_.push_back({WindowEventKind::Repaint});
            return 0;
        }
        case WM_SIZE:
            self->Sized(wParam, LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_SYSCOMMAND: {
            // Moving, sizing and the window menu run a loop of the system's until they end.
            SetTimer(window, HeldTimer, USER_TIMER_MINIMUM, nullptr);
            const LRESULT result = DefWindowProcA(window, message, wParam, lParam);
            KillTimer(window, HeldTimer);
            return result;
        }
        case WM_TIMER:
            if (wParam != HeldTimer) break;
            if (self->onHeld) self->onHeld();
            return 0;
        case WM_GETMINMAXINFO: {
            RECT outer{0, 0, MinClientSide, MinClientSide};
            AdjustWindowRect(&outer, self->Style(), FALSE);
            auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
            limits->ptMinTrackSize = {outer.right - outer.left, outer.bottom - outer.top};
            return 0;
        }
        case WM_KEYDOWN:
        case WM_KEYUP:
            self->Key(message, wParam, lParam);
            return 0;
        case WM_SYSKEYDOWN:
            // Alt+Return, as a player's full screen; other system keys do what they do.
            if (wParam != VK_RETURN) break;
            if (!(lParam & (1 << 30))) self->events_.push_back({WindowEventKind::FullScreenKey});
            return 0;
        case WM_SYSCHAR:
            if (wParam == '\r') return 0;  // Alt+Return, handled as its key
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
            self->Forward(message, wParam, lParam);
            return 0;
        case WM_CONTEXTMENU:
            self->ShowMenu(lParam);
            return 0;
        case WM_CLOSE:
            if (!self->closed_) self->events_.push_back({WindowEventKind::Close});
            self->closed_ = true;
            return 0;  // the player ends the run in its own order; the window goes after it
        case WM_NCDESTROY:
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            self->window_.release();  // gone already: nothing left to destroy
            break;
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void HostWindow::Key(UINT message, WPARAM key, LPARAM flags) {
    const std::optional<WindowEventKind> kind =
        PlayerKeyFor(static_cast<UINT>(key), GetKeyState(VK_CONTROL) < 0);
    if (!kind) {
        Forward(message, key, flags);
        return;
    }
    // A key held down repeats: one press, one event.
    if (message == WM_KEYUP || (flags & (1 << 30))) return;
    if (*kind == WindowEventKind::Close) {
        if (closed_) return;
        closed_ = true;
    }
    events_.push_back({*kind});
}

void HostWindow::Forward(UINT message, WPARAM wParam, LPARAM lParam) {
    WindowEvent forwarded{WindowEventKind::Forwarded};
    forwarded.event = {message, static_cast<uint32_t>(wParam), static_cast<uint32_t>(lParam),
                       static_cast<uint32_t>(GetMessageTime())};
    events_.push_back(forwarded);
}

void HostWindow::ShowMenu(LPARAM at) {
    POINT point{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
    if (at == -1) {  // from the keyboard (Shift+F10): at the middle of the window
        point = {clientWidth_ / 2, clientHeight_ / 2};
        ClientToScreen(window_.get(), &point);
    }
    const win32::UniqueMenu menu(CreatePopupMenu());
    if (!menu) return;
    AppendMenuA(menu.get(), MF_STRING, MenuSettings, "Visualizer &settings...");
    AppendMenuA(menu.get(),
                MF_STRING | static_cast<UINT>(visualizerOn_ ? MF_CHECKED : MF_UNCHECKED),
                MenuVisualizer, "&Visualizer on");
    // The menu runs a loop of the system's until it closes; the playback goes on meanwhile.
    SetTimer(window_.get(), HeldTimer, USER_TIMER_MINIMUM, nullptr);
    const UINT chosen =
        static_cast<UINT>(TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                         point.x, point.y, 0, window_.get(), nullptr));
    KillTimer(window_.get(), HeldTimer);
    if (chosen == MenuSettings) events_.push_back({WindowEventKind::SettingsChosen});
    if (chosen == MenuVisualizer) events_.push_back({WindowEventKind::SwitchChosen});
}

void HostWindow::PaintMargin(HDC dc) const {
    const HostRect target = TargetRect();
    const int saved = SaveDC(dc);
    // The plug-in paints its rectangle, but for a visualizer switched off.
    if (visualizerOn_) ExcludeClipRect(dc, target.left, target.top, target.right, target.bottom);
    const RECT client{0, 0, clientWidth_, clientHeight_};
    FillRect(dc, &client, win32::UniqueGdiObject<HBRUSH>(CreateSolidBrush(HostMarginColour)).get());
    RestoreDC(dc, saved);
}

void HostWindow::DrawLabel(HDC dc) const {
    RECT area{Margin, clientHeight_ - LabelHeight, clientWidth_ - Margin, clientHeight_};
    FillRect(dc, &area, win32::UniqueGdiObject<HBRUSH>(CreateSolidBrush(HostMarginColour)).get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, HostLabelColour);
    const HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    DrawTextA(dc, label_.c_str(), static_cast<int>(label_.size()), &area,
              DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS);
    SelectObject(dc, oldFont);
}

void HostWindow::SetLabel(const std::string& text) {
    label_ = text;
    if (!window_ || minimised_) return;
    DrawLabel(win32::GetWindowDc(window_.get()).get().dc);
}

void HostWindow::SetTitle(const std::string& text) {
    if (text == title_ || !window_) return;
    title_ = text;
    SetWindowTextW(window_.get(), win32::Wide(text).c_str());  // a song's name may be any text
}

void HostWindow::SetClientSize(int width, int height) {
    if (!window_) return;
    if (minimised_) Restore();
    if (fullScreen_) ToggleFullScreen();
    RECT outer{0, 0, width, height};
    AdjustWindowRect(&outer, Style(), FALSE);
    SetWindowPos(window_.get(), nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void HostWindow::Minimise() {
    if (window_ && !minimised_) ShowWindow(window_.get(), SW_MINIMIZE);
}

void HostWindow::Restore() {
    if (window_ && minimised_) ShowWindow(window_.get(), SW_RESTORE);
}

void HostWindow::ToggleFullScreen() {
    if (!window_ || !resizable_) return;
    if (minimised_) Restore();
    const HWND window = window_.get();
    if (!fullScreen_) {
        placement_.length = sizeof placement_;
        GetWindowPlacement(window, &placement_);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
        const RECT& screen = monitor.rcMonitor;
        fullScreen_ = true;
        SetWindowLongPtrA(window, GWL_STYLE, static_cast<LONG_PTR>(WS_POPUP | WS_VISIBLE));
        SetWindowPos(window, HWND_TOP, screen.left, screen.top, screen.right - screen.left,
                     screen.bottom - screen.top, SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
        return;
    }
    fullScreen_ = false;
    SetWindowLongPtrA(window, GWL_STYLE, static_cast<LONG_PTR>(Style() | WS_VISIBLE));
    SetWindowPlacement(window, &placement_);
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
}

void HostWindow::PressKey(UINT key) {
    if (!window_) return;
    const auto scan = static_cast<LPARAM>(MapVirtualKeyA(key, MAPVK_VK_TO_VSC));
    const LPARAM down = 1 | (scan << 16) | (IsExtendedKey(key) ? LPARAM{1} << 24 : 0);
    SendMessageA(window_.get(), WM_KEYDOWN, key, down);
    SendMessageA(window_.get(), WM_KEYUP, key,
                 down | (LPARAM{1} << 30) | static_cast<LPARAM>(0x80000000u));
}

void HostWindow::Click(int x, int y) {
    if (!window_) return;
    SendMessageA(window_.get(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(window_.get(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

void HostWindow::SetVisualizerOn(bool on) {
    if (on == visualizerOn_) return;
    visualizerOn_ = on;
    // Off, the rectangle is the host's to paint over; on, the plug-in repaints it when told.
    if (!on && window_) InvalidateRect(window_.get(), nullptr, FALSE);
}

std::vector<WindowEvent> HostWindow::TakeEvents() { return std::exchange(events_, {}); }

bool HostWindow::Pump() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return window_ && !closed_;
}

void HostWindow::PumpUntil(LONGLONG deadline) {
    const LONGLONG frequency = PerformanceFrequency();
    for (;;) {
        Pump();
        const LONGLONG left = deadline - PerformanceNow();
        if (left <= 0) return;
        const DWORD milliseconds = static_cast<DWORD>(left * 1000 / frequency);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_ALLINPUT);
    }
}

void HostWindow::PumpFor(DWORD milliseconds) {
    Pump();
    if (!events_.empty() || milliseconds == 0) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_ALLINPUT);
    Pump();
}

}  // namespace hostsim
