// A picture in memory: 8-bit red, green and blue per pixel, rows from the top down, no padding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace imagefiles {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width * height * 3 bytes: R, G, B of each pixel in turn

    RgbImage() = default;
    RgbImage(int w, int h) : width(w), height(h), pixels(ByteCount(w, h), 0) {}

    static size_t ByteCount(int w, int h) {
        return w > 0 && h > 0 ? static_cast<size_t>(w) * static_cast<size_t>(h) * 3 : 0;
    }
    size_t Offset(int x, int y) const {
        return (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    }
    // 0x00RRGGBB, the order in which people write colours.
    uint32_t Rgb(int x, int y) const {
        const size_t at = Offset(x, y);
        return (uint32_t{pixels[at]} << 16) | (uint32_t{pixels[at + 1]} << 8) | pixels[at + 2];
    }
    void SetRgb(int x, int y, uint32_t rgb) {
        const size_t at = Offset(x, y);
        pixels[at] = static_cast<uint8_t>(rgb >> 16);
        pixels[at + 1] = static_cast<uint8_t>(rgb >> 8);
        pixels[at + 2] = static_cast<uint8_t>(rgb);
    }
};

// Places the pictures side by side on one row, `gap` pixels of `background` between and around
// them; a shorter picture is centred vertically.
RgbImage JoinSideBySide(const std::vector<RgbImage>& pictures, int gap, uint32_t background);

}  // namespace imagefiles
