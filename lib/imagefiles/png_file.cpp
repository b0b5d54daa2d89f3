#include "png_file.h"

#include <cstdio>

#include "png_chunks.h"

std::vector<uint8_t> EncodePng(const RgbImage& picture) {
    std::vector<uint8_t> png = png_chunks::SignatureAndHeader(picture.width, picture.height);
    png_chunks::PutChunk(png, "IDAT", png_chunks::CompressedRows(picture, {0, 0, picture.width, picture.height}));
    png_chunks::PutChunk(png, "IEND", {});
    return png;
}

bool SavePng(const std::string& path, const RgbImage& picture) {
    const std::vector<uint8_t> png = EncodePng(picture);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    return std::fclose(file) == 0 && written;
}
