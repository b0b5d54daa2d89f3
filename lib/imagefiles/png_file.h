// Writes a picture as a PNG file: 8-bit RGB, no interlace, one IDAT chunk holding the rows deflated
// by zlib. Each row is filtered with Sub or Up, whichever leaves more zero bytes, so the solid
// rectangles that our tools capture shrink to a few bytes a row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "result/result.h"
#include "rgb_image.h"

namespace imagefiles {

std::vector<uint8_t> EncodePng(const RgbImage& picture);

// Writes the encoded picture to `path`: "cannot write PATH" when the file cannot be written.
result::Result<void> SavePng(const std::string& path, const RgbImage& picture);

}  // namespace imagefiles
