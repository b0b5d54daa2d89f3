#include "png_file.h"

#include <zlib.h>

#include <cstdio>

#include "png_chunks.h"
#include "unique_file.h"

std::vector<uint8_t> EncodePng(const RgbImage& picture) {
    std::vector<uint8_t> png = png_chunks::SignatureAndHeader(picture.width, picture.height);
    // At the best compression: pictures are small and written once, and the solid rectangles our
    // tools capture shrink to a few bytes a row.
    const png_chunks::PixelRect whole{0, 0, picture.width, picture.height};
    png_chunks::PutChunk(png, "IDAT",
                         png_chunks::CompressedRows(picture, whole, Z_BEST_COMPRESSION));
    png_chunks::PutChunk(png, "IEND", {});
    return png;
}

bool SavePng(const std::string& path, const RgbImage& picture) {
    const std::vector<uint8_t> png = EncodePng(picture);
    owner::UniqueFile file(std::fopen(path.c_str(), "wb"));
    if (!file) return false;
    const bool written = std::fwrite(png.data(), 1, png.size(), file.get()) == png.size();
    return owner::CloseWritten(file) && written;
}
