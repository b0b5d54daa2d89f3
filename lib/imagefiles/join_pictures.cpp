/*
 * Lays pictures out in one row on a background, with a gap around each, and centres them
 * vertically.
 */
#include <algorithm>
#include <cstring>

#include "rgb_image.h"

namespace imagefiles {

RgbImage JoinSideBySide(const std::vector<RgbImage>& pictures, int gap, uint32_t background) {
    // Starts with the left margin; each picture then adds its own gap. Widths 10 and 20 with a gap
    // of 2 give 2 + 12 + 22 = 36.
    int width = gap;
    int height = 0;
    for (const RgbImage& picture : pictures) {
        width += picture.width + gap;
        height = std::max(height, picture.height);
    }
    RgbImage strip(width, height + 2 * gap);
    for (int y = 0; y < strip.height; ++y)
        for (int x = 0; x < strip.width; ++x) strip.SetRgb(x, y, background);

    int left = gap;
    for (const RgbImage& picture : pictures) {
        const int top = gap + (height - picture.height) / 2;
        for (int y = 0; y < picture.height; ++y)
            std::memcpy(&strip.pixels[strip.Offset(left, top + y)],
                        &picture.pixels[picture.Offset(0, y)],
                        static_cast<size_t>(picture.width) * 3);
        left += picture.width + gap;
    }
    return strip;
}

}  // namespace imagefiles
