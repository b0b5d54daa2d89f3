// A picture of a rectangle of a device context (a window's or the screen's), copied through a
// 32-bit top-down bitmap of our own: what the tools save of a window as it stands on the screen.
#pragma once

#include <windows.h>

#include "rgb_image.h"

// `area` in the context's own coordinates; an empty or inverted one gives a picture without
// pixels of its width and height.
RgbImage CaptureDcRect(HDC source, RECT area);
