/*
 * Copies a window's client area into a picture, holding its DC only that long.
 */
#include "frame_capture.h"

#include "dc_capture.h"

RgbImage CaptureClientArea(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    const HDC windowDc = GetDC(window);
    RgbImage picture = CaptureDcRect(windowDc, client);
    ReleaseDC(window, windowDc);
    return picture;
}
