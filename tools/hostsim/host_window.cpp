/*
 * Runs the window that hosts the plug-in's rectangle, with a margin around it and a label strip
 * below. Create registers the class and ties the window to its HostWindow, and WindowProcedure
 * then finds that object again for each message. Messages are handled only while Pump or PumpUntil
 * runs, so the owner has to call one of them regularly on the thread that created the window. The
 * host paints just its margin and label, and onRepaint tells the owner when the rest needs
 * drawing.
 */
#include "host_window.h"

namespace hostsim {

using result::Failure;

namespace {

constexpr char WindowClassName[] = "HostsimWindow";
constexpr int Margin = 12;
constexpr int LabelHeight = 26;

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

// Margin on three sides; at the bottom the label strip of 26 pixels takes its place, so the
// rectangle and the label meet without overlapping.
HostRect HostWindow::TargetRect() const {
    HostRect rect{};
    rect.top = Margin;
    rect.left = Margin;
    rect.bottom = HostClientHeight - LabelHeight;
    rect.right = HostClientWidth - Margin;
    return rect;
}

result::Result<void> HostWindow::Create(const std::string& title) {
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = WindowClassName;
    // No background brush: the host paints its margin and the plug-in its rectangle.
    if (!RegisterClassA(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return Failure("cannot register the window class (error " + std::to_string(GetLastError()) +
                       ")");
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT outer{0, 0, HostClientWidth, HostClientHeight};
    // Grows the client size by the frame and caption. Left and top become negative, hence the
    // differences below for width and height.
    AdjustWindowRect(&outer, style, FALSE);
    // `this` goes along for WM_NCCREATE to store, so the object must stay at its address while the
    // window lives.
    window_.reset(CreateWindowExA(0, WindowClassName, title.c_str(), style, 40, 40,
                                  outer.right - outer.left, outer.bottom - outer.top, nullptr,
                                  nullptr, instance, this));
    if (!window_)
        return Failure("cannot create the window (error " + std::to_string(GetLastError()) + ")");
    ShowWindow(window_.get(), SW_SHOWNORMAL);
    UpdateWindow(window_.get());
    Pump();
    return {};
}

LRESULT CALLBACK HostWindow::WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<HostWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // Some messages, such as WM_GETMINMAXINFO, come before WM_NCCREATE, when no object is stored
    // yet.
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
            // Called after EndPaint, so the callback draws outside this paint cycle and its
            // clipping.
            if (self->onRepaint) self->onRepaint();
            return 0;
        }
        case WM_CLOSE:
            // Not passed on, because DefWindowProc would destroy the window; Pump reports the
            // close instead.
            self->closed_ = true;
            return 0;  // the run ends by itself; a close only stops the frames early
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
    // Keeps the fill off the plug-in's picture; RestoreDC takes the exclusion away again.
    ExcludeClipRect(dc, target.left, target.top, target.right, target.bottom);
    const RECT client{0, 0, HostClientWidth, HostClientHeight};
    FillRect(dc, &client, win32::UniqueGdiObject<HBRUSH>(CreateSolidBrush(HostMarginColour)).get());
    RestoreDC(dc, saved);
}

void HostWindow::DrawLabel(HDC dc) const {
    RECT area{Margin, HostClientHeight - LabelHeight, HostClientWidth - Margin, HostClientHeight};
    // The text is drawn transparently, so the old label has to be covered first.
    FillRect(dc, &area, win32::UniqueGdiObject<HBRUSH>(CreateSolidBrush(HostMarginColour)).get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, HostLabelColour);
    const HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    DrawTextA(dc, label_.c_str(), static_cast<int>(label_.size()), &area,
              DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    SelectObject(dc, oldFont);
}

void HostWindow::SetLabel(const std::string& text) {
    label_ = text;
    // Before Create the text is only kept, and the first WM_PAINT shows it.
    if (!window_) return;
    DrawLabel(win32::GetWindowDc(window_.get()).get().dc);
}

bool HostWindow::Pump() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return window_ && !closed_;
}

// Always waits out the deadline, even after a close. The deadline is in PerformanceNow ticks: at
// 10000000 a second, 250000 ticks left make a wait of 25 ms.
void HostWindow::PumpUntil(LONGLONG deadline) {
    const LONGLONG frequency = PerformanceFrequency();
    for (;;) {
        Pump();
        const LONGLONG left = deadline - PerformanceNow();
        if (left <= 0) return;
        // Rounds down, so the wait does not aim past the deadline; in the last millisecond it is 0
        // and the loop polls.
        const DWORD milliseconds = static_cast<DWORD>(left * 1000 / frequency);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_ALLINPUT);
    }
}

}  // namespace hostsim
