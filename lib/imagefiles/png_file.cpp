#include "png_file.h"

#include <zlib.h>

#include <cstdio>
#include <new>

namespace {

// Filter type byte, then the row: Sub subtracts the pixel to the left, Up the pixel above.
std::vector<uint8_t> FilterRows(const RgbImage& picture) {
    const size_t stride = static_cast<size_t>(picture.width) * 3;
    std::vector<uint8_t> filtered;
    filtered.reserve((stride + 1) * static_cast<size_t>(picture.height));
    std::vector<uint8_t> sub(stride), up(stride);
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* row = &picture.pixels[picture.Offset(0, y)];
        const uint8_t* above = y > 0 ? row - stride : nullptr;
        size_t subZeros = 0, upZeros = 0;
        for (size_t i = 0; i < stride; ++i) {
            sub[i] = static_cast<uint8_t>(row[i] - (i >= 3 ? row[i - 3] : 0));
            up[i] = static_cast<uint8_t>(row[i] - (above ? above[i] : 0));
            subZeros += sub[i] == 0;
            upZeros += up[i] == 0;
        }
        const bool useUp = upZeros > subZeros;
        filtered.push_back(useUp ? 2 : 1);
        const std::vector<uint8_t>& chosen = useUp ? up : sub;
        filtered.insert(filtered.end(), chosen.begin(), chosen.end());
    }
    return filtered;
}

// The zlib stream of the filtered rows, at the best compression: pictures are small and written
// once, and the solid rectangles our tools capture shrink to a few bytes a row.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<uint8_t> stream(size);
    // Only a buffer smaller than compressBound() or memory running out make compress2 fail.
    if (compress2(stream.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw std::bad_alloc();
    stream.resize(size);
    return stream;
}

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char (&type)[5], const std::vector<uint8_t>& body) {
    PutBigEndian(out, static_cast<uint32_t>(body.size()));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    PutBigEndian(out, static_cast<uint32_t>(crc32(0, &out[typeAt], static_cast<uInt>(4 + body.size()))));
}

}  // namespace

std::vector<uint8_t> EncodePng(const RgbImage& picture) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

    std::vector<uint8_t> header;
    PutBigEndian(header, static_cast<uint32_t>(picture.width));
    PutBigEndian(header, static_cast<uint32_t>(picture.height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, adaptive filters, no interlace
    PutChunk(png, "IHDR", header);

    PutChunk(png, "IDAT", Compress(FilterRows(picture)));

    PutChunk(png, "IEND", {});
    return png;
}

bool SavePng(const std::string& path, const RgbImage& picture) {
    const std::vector<uint8_t> png = EncodePng(picture);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    return std::fclose(file) == 0 && written;
}
