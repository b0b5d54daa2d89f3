#include "screen_capture.h"

#include "window_capture/dc_capture.h"
#include "win32/unique_handle.h"

namespace viewershot {

imagefiles::RgbImage CaptureWindowFromScreen(HWND window) {
    // The client area. Wine draws the frame itself, but without the symbol font of the caption
    // buttons, which Debian's wine does not find, they show as letters.
    RECT area{};
    GetClientRect(window, &area);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&area), 2);
    return window_capture::CaptureDcRect(win32::GetWindowDc(nullptr).get().dc, area);
}

}  // namespace viewershot
