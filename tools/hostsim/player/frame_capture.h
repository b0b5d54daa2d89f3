// Takes a picture of a window's client area as it stands on the screen, through a bitmap of
// the host's own (the plug-in paints straight into the window, so that is where its colour is).
#pragma once

#include <windows.h>

#include "imagefiles/rgb_image.h"

namespace hostsim {

imagefiles::RgbImage CaptureClientArea(HWND window);

}  // namespace hostsim
