#include "screen_capture.h"

#include "dc_capture.h"

RgbImage CaptureWindowFromScreen(HWND window) {
    // The client area: without a window manager on the virtual screen nobody draws the caption.
    RECT area{};
    GetClientRect(window, &area);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&area), 2);
    const HDC screen = GetDC(nullptr);
    RgbImage picture = CaptureDcRect(screen, area);
    ReleaseDC(nullptr, screen);
    return picture;
}
