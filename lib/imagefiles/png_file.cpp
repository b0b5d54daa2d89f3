#include "png_file.h"

#include <zlib.h>

#include "file_bytes/file_bytes.h"
#include "png_chunks.h"

namespace imagefiles {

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

result::Result<void> SavePng(const std::string& path, const RgbImage& picture) {
    return file_bytes::Save(path, EncodePng(picture));
}

}  // namespace imagefiles
