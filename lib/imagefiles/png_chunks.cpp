/*
 * Builds the pieces of a PNG stream in byte vectors: big-endian numbers, whole chunks with their
 * checksum, the file's opening bytes and the compressed image data. Image data passes through two
 * steps: each row of a rectangle is filtered into differences, then all rows together become one
 * zlib stream. The caller wraps that stream in a chunk of its choice.
 */
#include "png_chunks.h"

#include <zlib.h>

#include <new>

namespace imagefiles::png_chunks {

namespace {

// Filter type byte, then the row: Sub subtracts the pixel to the left, Up the pixel above, both
// inside the rectangle (its first row and column see zeros there, as the format wants).
std::vector<uint8_t> FilterRows(const RgbImage& picture, PixelRect area) {
    const size_t stride = static_cast<size_t>(area.width) * 3;
    std::vector<uint8_t> filtered;
    filtered.reserve((stride + 1) * static_cast<size_t>(area.height));
    std::vector<uint8_t> sub(stride), up(stride);
    for (int y = area.y; y < area.y + area.height; ++y) {
        const uint8_t* row = &picture.pixels[picture.Offset(area.x, y)];
        const uint8_t* above =
            y > area.y ? &picture.pixels[picture.Offset(area.x, y - 1)] : nullptr;
        size_t subZeros = 0, upZeros = 0;
        for (size_t i = 0; i < stride; ++i) {
            // Differences wrap modulo 256, as PNG filters require: 5 - 10 is stored as 251.
            sub[i] = static_cast<uint8_t>(row[i] - (i >= 3 ? row[i - 3] : 0));
            up[i] = static_cast<uint8_t>(row[i] - (above ? above[i] : 0));
            subZeros += sub[i] == 0;
            upZeros += up[i] == 0;
        }
        // The filter leaving more zero bytes wins, and a tie goes to Sub. In a solid non-black
        // grey row 4 pixels wide, Sub leaves 9 zeros; Up leaves 12 if the row above is the same,
        // but none in the first row.
        const bool useUp = upZeros > subZeros;
        filtered.push_back(useUp ? 2 : 1);
        const std::vector<uint8_t>& chosen = useUp ? up : sub;
        filtered.insert(filtered.end(), chosen.begin(), chosen.end());
    }
    return filtered;
}

std::vector<uint8_t> Compress(const std::vector<uint8_t>& data, int level) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<uint8_t> stream(size);
    // Only a buffer smaller than compressBound() or memory running out make compress2 fail.
    if (compress2(stream.data(), &size, data.data(), static_cast<uLong>(data.size()), level) !=
        Z_OK)
        throw std::bad_alloc();
    // compress2 has replaced the upper bound in size with the bytes actually used.
    stream.resize(size);
    return stream;
}

}  // namespace

void PutBigEndian16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

void PutBigEndian32(std::vector<uint8_t>& out, uint32_t value) {
    PutBigEndian16(out, value >> 16);
    PutBigEndian16(out, value & 0xFFFF);
}

void PutChunk(std::vector<uint8_t>& out, const char (&type)[5], const std::vector<uint8_t>& body) {
    PutBigEndian32(out, static_cast<uint32_t>(body.size()));
    // An index, not a pointer, because the inserts below may reallocate the vector.
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    // The checksum covers the four type letters and the body but not the length, so an empty body
    // still gives 4 bytes to sum.
    PutBigEndian32(
        out, static_cast<uint32_t>(crc32(0, &out[typeAt], static_cast<uInt>(4 + body.size()))));
}

// The result is 8 + 12 + 13 = 33 bytes long; ApngWriter relies on that when it seeks back to acTL.
std::vector<uint8_t> SignatureAndHeader(int width, int height) {
    std::vector<uint8_t> out(Signature, Signature + sizeof Signature);
    std::vector<uint8_t> header;
    PutBigEndian32(header, static_cast<uint32_t>(width));
    PutBigEndian32(header, static_cast<uint32_t>(height));
    header.insert(header.end(),
                  {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, adaptive filters, no interlace
    PutChunk(out, "IHDR", header);
    return out;
}

// The rectangle must lie inside the picture, as its rows are read straight from the pixels.
std::vector<uint8_t> CompressedRows(const RgbImage& picture, PixelRect area, int level) {
    return Compress(FilterRows(picture, area), level);
}

}  // namespace imagefiles::png_chunks
