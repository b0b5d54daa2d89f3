// Comparing what a window shows with what it showed before: the pixels that changed, inside or
// outside a rectangle.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "plugin/host_interface.h"
#include "imagefiles/rgb_image.h"

namespace hostsim {

struct PictureChange {
    size_t pixels = 0;  // how many changed
    int firstX = 0;     // the first of them, row by row from the top
    int firstY = 0;
};

// Pixels that differ from `colour` (0x00RRGGBB) outside `rect` (all of them when `rect` is
// absent); nothing when none does.
std::optional<PictureChange> ChangedOutside(const imagefiles::RgbImage& picture, uint32_t colour,
                                            const std::optional<HostRect>& rect);

// "top 30 left 40 bottom 110 right 160"
std::string DescribeRect(const HostRect& rect);

// RGB(...) of the system, as 0x00RRGGBB.
constexpr uint32_t RgbOf(COLORREF colour) {
    return (static_cast<uint32_t>(GetRValue(colour)) << 16) |
           (static_cast<uint32_t>(GetGValue(colour)) << 8) | GetBValue(colour);
}

}  // namespace hostsim
