// A picture of a rectangle of a device context (a window's or the screen's), copied through a
// 32-bit top-down bitmap of our own: what the tools save of a window as it stands on the screen.
#pragma once

#include <windows.h>

#include "imagefiles/rgb_image.h"

namespace window_capture {

// `area` in the context's own coordinates; an empty or inverted one gives a picture without
// pixels of its width and height.
imagefiles::RgbImage CaptureDcRect(HDC source, RECT area);

}  // namespace window_capture
