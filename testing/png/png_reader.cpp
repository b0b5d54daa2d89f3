#include "png_reader.h"

#include <zlib.h>

#include <cstdlib>

namespace {

uint32_t BigEndian32(const std::vector<uint8_t>& in, size_t at) {
    return (uint32_t{in[at]} << 24) | (uint32_t{in[at + 1]} << 16) | (uint32_t{in[at + 2]} << 8) | in[at + 3];
}

}  // namespace

InflateResult InflateZlib(const std::vector<uint8_t>& stream) {
    InflateResult result;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        result.error = "zlib could not start";
        return result;
    }
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    uint8_t piece[16384];
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = piece;
        z.avail_out = sizeof piece;
        status = inflate(&z, Z_NO_FLUSH);
        result.bytes.insert(result.bytes.end(), piece, piece + (sizeof piece - z.avail_out));
        // No progress with input left means the stream is cut short.
        if (status == Z_BUF_ERROR && z.avail_in == 0) break;
        if (status == Z_BUF_ERROR) status = Z_OK;
    }
    if (status == Z_STREAM_END && z.avail_in != 0) {
        result.error = "bytes after the end of the zlib stream";
    } else if (status == Z_STREAM_END) {
        result.ok = true;
    } else {
        result.error = z.msg != nullptr ? z.msg : "zlib stream cut short";
    }
    inflateEnd(&z);
    return result;
}

PngReadResult ReadPng(const std::vector<uint8_t>& file) {
    PngReadResult result;
    static const uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() < 8 || !std::equal(Signature, Signature + 8, file.begin())) {
        result.error = "no PNG signature";
        return result;
    }
    size_t at = 8;
    std::vector<uint8_t> idat;
    int width = 0, height = 0;
    bool sawEnd = false;
    while (!sawEnd) {
        if (at + 12 > file.size()) { result.error = "chunk cut short"; return result; }
        const uint32_t length = BigEndian32(file, at);
        if (at + 12 + length > file.size()) { result.error = "chunk runs past the end"; return result; }
        const std::string type(file.begin() + static_cast<long>(at + 4), file.begin() + static_cast<long>(at + 8));
        if (BigEndian32(file, at + 8 + length) != crc32(0, &file[at + 4], 4 + length)) {
            result.error = "CRC mismatch in " + type;
            return result;
        }
        const size_t body = at + 8;
        if (type == "IHDR") {
            if (length != 13) { result.error = "IHDR length"; return result; }
            width = static_cast<int>(BigEndian32(file, body));
            height = static_cast<int>(BigEndian32(file, body + 4));
            if (file[body + 8] != 8 || file[body + 9] != 2 || file[body + 10] != 0 || file[body + 11] != 0 ||
                file[body + 12] != 0) {
                result.error = "only 8-bit RGB without interlace is supported";
                return result;
            }
        } else if (type == "IDAT") {
            idat.insert(idat.end(), file.begin() + static_cast<long>(body), file.begin() + static_cast<long>(body + length));
        } else if (type == "IEND") {
            sawEnd = true;
        }
        at += 12 + length;
    }
    const InflateResult inflated = InflateZlib(idat);
    if (!inflated.ok) { result.error = inflated.error; return result; }
    const size_t stride = static_cast<size_t>(width) * 3;
    if (inflated.bytes.size() != (stride + 1) * static_cast<size_t>(height)) {
        result.error = "image data has the wrong length";
        return result;
    }
    result.picture = RgbImage(width, height);
    std::vector<uint8_t>& px = result.picture.pixels;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = &inflated.bytes[static_cast<size_t>(y) * (stride + 1)];
        uint8_t* outRow = &px[static_cast<size_t>(y) * stride];
        const uint8_t* above = y > 0 ? outRow - stride : nullptr;
        for (size_t i = 0; i < stride; ++i) {
            const int a = i >= 3 ? outRow[i - 3] : 0;
            const int b = above ? above[i] : 0;
            const int c = (above && i >= 3) ? above[i - 3] : 0;
            int predictor = 0;
            switch (row[0]) {
                case 0: predictor = 0; break;
                case 1: predictor = a; break;
                case 2: predictor = b; break;
                case 3: predictor = (a + b) / 2; break;
                case 4: {
                    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                    predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
                    break;
                }
                default: result.error = "unknown row filter"; return result;
            }
            outRow[i] = static_cast<uint8_t>(row[1 + i] + predictor);
        }
    }
    result.ok = true;
    return result;
}
