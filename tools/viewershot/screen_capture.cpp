#include "screen_capture.h"

#include "dc_capture.h"

RgbImage CaptureWindowFromScreen(HWND window) {
    // The client area. Wine draws the frame itself, but without the symbol font of the caption
    // buttons, which Debian's wine does not find, they show as letters.
    RECT area{};
    GetClientRect(window, &area);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&area), 2);
    const HDC screen = GetDC(nullptr);
    RgbImage picture = CaptureDcRect(screen, area);
    ReleaseDC(nullptr, screen);
    return picture;
}
