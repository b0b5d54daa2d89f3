/*
 * Turns an RGB picture into the bytes of a 24-bit bitmap file and back. Encoding and decoding work
 * purely on byte vectors and share one rule for the padded row length; saving and loading wrap
 * them around whole-file access. Decoding checks the header fields and the room for the pixels
 * before it creates the picture, so the copy loop needs no checks of its own.
 */
#include "bmp_file.h"

#include "file_bytes/file_bytes.h"
#include "bytes/little_endian.h"

namespace imagefiles {

namespace {

constexpr uint32_t FileHeaderSize = 14;
constexpr uint32_t InfoHeaderSize = 40;

// Bytes of one row, rounded up to a multiple of 4: a width of 5 gives 15 + 3 = 18, cut to 16; a
// width of 4 stays at 12.
size_t PaddedStride(int width) { return (static_cast<size_t>(width) * 3 + 3) & ~size_t{3}; }

using little_endian::Get16;
using little_endian::Get32;
using little_endian::Put16;
using little_endian::Put32;

}  // namespace

std::vector<uint8_t> EncodeBmp(const RgbImage& picture) {
    const size_t stride = PaddedStride(picture.width);
    const uint32_t pixelBytes = static_cast<uint32_t>(stride * static_cast<size_t>(picture.height));
    std::vector<uint8_t> out;
    out.reserve(FileHeaderSize + InfoHeaderSize + pixelBytes);
    out.push_back('B');
    out.push_back('M');
    Put32(out, FileHeaderSize + InfoHeaderSize + pixelBytes);
    Put32(out, 0);
    Put32(out, FileHeaderSize + InfoHeaderSize);
    Put32(out, InfoHeaderSize);
    Put32(out, static_cast<uint32_t>(picture.width));
    Put32(out, static_cast<uint32_t>(picture.height));
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);
    Put32(out, pixelBytes);
    Put32(out, 2835);  // 72 pixels per inch, horizontally and vertically
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    // The positive height written above means that the bottom row comes first, so the two must
    // change together.
    for (int y = picture.height - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width; ++x) {
            const size_t at = picture.Offset(x, y);
            out.push_back(picture.pixels[at + 2]);
            out.push_back(picture.pixels[at + 1]);
            out.push_back(picture.pixels[at]);
        }
        for (size_t pad = static_cast<size_t>(picture.width) * 3; pad < stride; ++pad)
            out.push_back(0);
    }
    return out;
}

result::Result<RgbImage> DecodeBmp(const std::vector<uint8_t>& bytes) {
    // The size test comes first because the reads below use fixed offsets within these 54 bytes.
    if (bytes.size() < FileHeaderSize + InfoHeaderSize || bytes[0] != 'B' || bytes[1] != 'M')
        return result::Failure("not a bitmap file");
    // The pixels are found by the file's own offset, so an info header longer than 40 bytes is
    // accepted too.
    const uint32_t pixelsAt = Get32(bytes, 10);
    const int32_t width = static_cast<int32_t>(Get32(bytes, 18));
    const int32_t signedHeight = static_cast<int32_t>(Get32(bytes, 22));
    if (Get32(bytes, 14) < InfoHeaderSize || Get16(bytes, 28) != 24 || Get32(bytes, 30) != 0)
        return result::Failure("not an uncompressed bitmap of 24 bits per pixel");
    // The range is checked before the height is negated below, since the lowest 32-bit value has
    // no positive counterpart.
    if (width <= 0 || width > 65535 || signedHeight == 0 || signedHeight < -65535 ||
        signedHeight > 65535)
        return result::Failure("a width or height outside 1 to 65535");
    const bool bottomUp = signedHeight > 0;
    const int height = bottomUp ? signedHeight : -signedHeight;
    const size_t stride = PaddedStride(width);
    // Dividing avoids a product of stride and height that could overflow a 32-bit size_t. With a
    // stride of 16 and a height of 2, 31 bytes left give 1 whole row and are refused; the last row
    // needs its padding too.
    if (pixelsAt > bytes.size() || (bytes.size() - pixelsAt) / stride < static_cast<size_t>(height))
        return result::Failure("its pixels are cut short");

    RgbImage picture(width, height);
    for (int row = 0; row < height; ++row) {
        const size_t from = pixelsAt + stride * static_cast<size_t>(row);
        const int y = bottomUp ? height - 1 - row : row;
        for (int x = 0; x < width; ++x) {
            const size_t at = picture.Offset(x, y);
            const size_t src = from + static_cast<size_t>(x) * 3;
            picture.pixels[at] = bytes[src + 2];
            picture.pixels[at + 1] = bytes[src + 1];
            picture.pixels[at + 2] = bytes[src];
        }
    }
    return picture;
}

result::Result<void> SaveBmp(const std::string& path, const RgbImage& picture) {
    return file_bytes::Save(path, EncodeBmp(picture));
}

result::Result<RgbImage> LoadBmp(const std::string& path) {
    const auto bytes = file_bytes::Load(path);
    // This error already names the path; a decoding error does not, so the path is added below.
    if (!bytes) return result::Failure(bytes.error());
    auto picture = DecodeBmp(*bytes);
    if (!picture) return result::Failure(path + ": " + picture.error());
    return picture;
}

}  // namespace imagefiles
