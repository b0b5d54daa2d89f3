#include "sample_pictures.h"

// A hash of the three numbers, mixed so that neighbours share nothing that Sub, Up or Paeth
// could predict.
uint32_t Noise(int x, int y, int seed) {
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
                 static_cast<uint32_t>(seed) * 83492791u;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h & 0xFFFFFF;
}

imagefiles::RgbImage SolidPicture(int width, int height, uint32_t rgb) {
    imagefiles::RgbImage picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) picture.SetRgb(x, y, rgb);
    return picture;
}

imagefiles::RgbImage NoisePicture(int width, int height, int seed) {
    imagefiles::RgbImage picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) picture.SetRgb(x, y, Noise(x, y, seed));
    return picture;
}

imagefiles::RgbImage HostWindowFrame(int frame) {
    imagefiles::RgbImage picture = SolidPicture(240, 150, 0x181818);
    const uint32_t colour = (static_cast<uint32_t>((frame * 37) % 256) << 16) |
                            (static_cast<uint32_t>((frame * 11) % 256) << 8) |
                            static_cast<uint32_t>(255 - (frame * 23) % 256);
    for (int y = 8; y < 124; ++y)
        for (int x = 8; x < 232; ++x) picture.SetRgb(x, y, colour);
    // Glyph-like dots of a label "frame N of 75   T s", two pixels each; past x = 50 they change
    // with the frame.
    for (int y = 130; y < 141; ++y)
        for (int x = 8; x < 160; ++x)
            if (Noise(x / 2, y / 2, x > 50 ? frame : 0) % 5 == 0) picture.SetRgb(x, y, 0xE0E0E0);
    return picture;
}
