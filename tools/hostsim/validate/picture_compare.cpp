#include "picture_compare.h"

namespace hostsim {

std::optional<PictureChange> ChangedOutside(const imagefiles::RgbImage& picture, uint32_t colour,
                                            const std::optional<HostRect>& rect) {
    PictureChange change;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const bool inside =
                rect && x >= rect->left && x < rect->right && y >= rect->top && y < rect->bottom;
            if (inside || picture.Rgb(x, y) == colour) continue;
            if (change.pixels++ == 0) {
                change.firstX = x;
                change.firstY = y;
            }
        }
    if (change.pixels == 0) return std::nullopt;
    return change;
}

std::string DescribeRect(const HostRect& rect) {
    return "top " + std::to_string(rect.top) + " left " + std::to_string(rect.left) + " bottom " +
           std::to_string(rect.bottom) + " right " + std::to_string(rect.right);
}

}  // namespace hostsim
