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

}  // namespace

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

result::Result<void> HostWindow::Create(const std::string& title, bool resizable) {
    resizable_ = resizable;
    title_ = title;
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
    RECT outer{0, 0, HostClientWidth, HostClientHeight};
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
            if (lParam & (1 << 30)) return 0;  // a key held down repeats: one press, one event
            if (wParam == VK_SPACE) self->events_.push_back({WindowEventKind::PauseKey});
            if (wParam == 'N' || wParam == VK_RIGHT)
                self->events_.push_back({WindowEventKind::NextKey});
            if (wParam == VK_ESCAPE && !self->closed_) {
                self->closed_ = true;
                self->events_.push_back({WindowEventKind::Close});
            }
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

void HostWindow::PaintMargin(HDC dc) const {
    const HostRect target = TargetRect();
    const int saved = SaveDC(dc);
    ExcludeClipRect(dc, target.left, target.top, target.right, target.bottom);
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
