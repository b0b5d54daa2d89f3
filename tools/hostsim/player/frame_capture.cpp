#include "frame_capture.h"

#include "imagefiles/dc_capture.h"
#include "win32/unique_handle.h"

namespace hostsim {

RgbImage CaptureClientArea(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return CaptureDcRect(win32::GetWindowDc(window).get().dc, client);
}

}  // namespace hostsim
