#include "frame_capture.h"

#include "window_capture/dc_capture.h"
#include "win32/unique_handle.h"

namespace hostsim {

imagefiles::RgbImage CaptureClientArea(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return window_capture::CaptureDcRect(win32::GetWindowDc(window).get().dc, client);
}

}  // namespace hostsim
