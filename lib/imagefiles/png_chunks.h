// What the still and the animated PNG writers share: the signature, the header, chunks with their
// CRC-32, and the image data of a rectangle of a picture. Numbers in PNG files are big-endian.
#pragma once

#include <cstdint>
#include <vector>

#include "rgb_image.h"

namespace imagefiles::png_chunks {

inline constexpr uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// A rectangle of pixels; inside the picture it is taken from, never empty.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

void PutBigEndian16(std::vector<uint8_t>& out, uint32_t value);
void PutBigEndian32(std::vector<uint8_t>& out, uint32_t value);

// Appends one chunk: the body's length, the type, the body, the CRC-32 of type and body.
void PutChunk(std::vector<uint8_t>& out, const char (&type)[5], const std::vector<uint8_t>& body);

// The signature and the IHDR chunk of an 8-bit RGB picture without interlace.
std::vector<uint8_t> SignatureAndHeader(int width, int height);

// The zlib stream of the rectangle's rows, each filtered with Sub or Up, whichever leaves more
// zero bytes, deflated at zlib's `level` (Z_BEST_COMPRESSION, Z_DEFAULT_COMPRESSION...): what an
// IDAT chunk (or an animation's fdAT chunk) carries.
std::vector<uint8_t> CompressedRows(const RgbImage& picture, PixelRect area, int level);

}  // namespace imagefiles::png_chunks
