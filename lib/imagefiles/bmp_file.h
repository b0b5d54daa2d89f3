// Windows bitmap files of 24 bits per pixel: what hostsim saves after chosen frames.
//   OFFSET  SIZE  FIELD (little-endian)
//        0     2  "BM"
//        2     4  file size
//       10     4  offset of the pixels (54)
//       14     4  info header size (40)
//       18     4  width
//       22     4  height: positive for rows stored from the bottom up
//       26     2  planes (1)
//       28     2  bits per pixel (24)
//       30     4  compression (0: none)
//       54        pixels: B, G, R per pixel, each row padded to a multiple of 4 bytes
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "result/result.h"
#include "rgb_image.h"

namespace imagefiles {

std::vector<uint8_t> EncodeBmp(const RgbImage& picture);

// Reads what EncodeBmp writes (also top-down rows, a negative height); a failure that says why
// when the bytes are not an uncompressed 24-bit bitmap or are cut short.
result::Result<RgbImage> DecodeBmp(const std::vector<uint8_t>& bytes);

// Writes the encoded picture to `path`: "cannot write PATH" when the file cannot be written.
result::Result<void> SaveBmp(const std::string& path, const RgbImage& picture);
// The picture of the bitmap file at `path`, or why there is none (the file, or what is wrong with
// its bytes, after its name).
result::Result<RgbImage> LoadBmp(const std::string& path);

}  // namespace imagefiles
