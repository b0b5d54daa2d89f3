// A picture of the client area of a window of any process as it stands on the screen, copied
// from the screen's device context (what a person sees, whoever painted it).
#pragma once

#include <windows.h>

#include "imagefiles/rgb_image.h"

namespace viewershot {

imagefiles::RgbImage CaptureWindowFromScreen(HWND window);

}  // namespace viewershot
