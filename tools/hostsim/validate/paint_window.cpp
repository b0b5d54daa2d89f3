/*
 * Shows a bare popup window that can be filled with a colour and read back as a picture. Fill()
 * and Picture() both handle waiting messages first, then work directly on the window's device
 * context.
 */
#include "paint_window.h"

#include "dc_capture.h"

namespace hostsim {
namespace {

constexpr char ClassName[] = "HostsimValidateWindow";

void RegisterClassOnce() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = ClassName;
    windowClass.hbrBackground = nullptr;  // no erasing: paints stay
    RegisterClassA(&windowClass);         // fails harmlessly when already registered
}

}  // namespace

PaintWindow::PaintWindow(int x, int y, int width, int height) : width_(width), height_(height) {
    RegisterClassOnce();
    // Topmost, so that ordinary windows do not cover it, and never activated, so that the focus
    // stays where it was.
    window_.reset(CreateWindowExA(WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, ClassName,
                                  "hostsim --validate", WS_POPUP, x, y, width, height, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr));
    ShowWindow(window_.get(), SW_SHOWNOACTIVATE);
    Pump();
    // Nothing is left to repaint after this, so no paint message is due from the showing.
    ValidateRect(window_.get(), nullptr);
}

PaintWindow::~PaintWindow() {
    // Destroyed before the last Pump(), which then clears what is still queued.
    window_.reset();
    Pump();
}

void PaintWindow::Pump() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

void PaintWindow::Fill(COLORREF colour) const {
    Pump();
    const win32::UniqueWindowDc context = win32::GetWindowDc(window_.get());
    const win32::UniqueGdiObject<HBRUSH> brush(CreateSolidBrush(colour));
    const RECT all{0, 0, width_, height_};
    FillRect(context.get().dc, &all, brush.get());
}

RgbImage PaintWindow::Picture() const {
    Pump();
    const win32::UniqueWindowDc context = win32::GetWindowDc(window_.get());
    return CaptureDcRect(context.get().dc, RECT{0, 0, width_, height_});
}

}  // namespace hostsim
