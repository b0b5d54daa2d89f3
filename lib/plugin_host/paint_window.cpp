/*
 * Makes a topmost popup that another program's code can paint into, and reads its pixels back. The
 * constructor registers the class, creates and shows the window, then drains the message queue;
 * Fill and Picture drain it again before they touch the window, so late messages cannot disturb
 * the pixels.
 */
#include "paint_window.h"

#include "window_capture/dc_capture.h"

namespace plugin_host {
namespace {

constexpr wchar_t WindowClass[] = L"PluginPaintWindow";

void RegisterClassOnce() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = WindowClass;
    windowClass.hbrBackground = nullptr;  // no erasing: paints stay
    RegisterClassW(&windowClass);         // fails harmlessly when already registered
}

}  // namespace

PaintWindow::PaintWindow(int x, int y, int width, int height, const wchar_t* title)
    : width_(width), height_(height) {
    RegisterClassOnce();
    window_.reset(CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, WindowClass,
                                  title, WS_POPUP, x, y, width, height, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr));
    ShowWindow(window_.get(), SW_SHOWNOACTIVATE);
    // The window's creation messages run now, so that none of them arrives between a paint and
    // the reading of its pixels.
    Pump();
    // Showing the window leaves its area marked for repainting; validating it means no WM_PAINT is
    // still owed.
    ValidateRect(window_.get(), nullptr);
}

PaintWindow::~PaintWindow() {
    // Destroyed here rather than by the member's own destructor, which would run after Pump and
    // leave the last messages queued.
    window_.reset();
    Pump();
}

const wchar_t* PaintWindow::ClassName() { return WindowClass; }

void PaintWindow::Pump() {
    // The null window takes messages for every window of the calling thread, not only this one.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

void PaintWindow::Fill(COLORREF colour) const {
    Pump();
    const win32::UniqueWindowDc context = win32::GetWindowDc(window_.get());
    const win32::UniqueGdiObject<HBRUSH> brush(CreateSolidBrush(colour));
    const RECT all{0, 0, width_, height_};
    FillRect(context.get().dc, &all, brush.get());
}

imagefiles::RgbImage PaintWindow::Picture() const {
    Pump();
    const win32::UniqueWindowDc context = win32::GetWindowDc(window_.get());
    return window_capture::CaptureDcRect(context.get().dc, RECT{0, 0, width_, height_});
}

// Unlike Picture, this handles no messages first.
COLORREF PaintWindow::Pixel(int x, int y) const {
    return GetPixel(win32::GetWindowDc(window_.get()).get().dc, x, y);
}

}  // namespace plugin_host
