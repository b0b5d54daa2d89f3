#include "dc_capture.h"

#include "win32/unique_handle.h"

namespace window_capture {

imagefiles::RgbImage CaptureDcRect(HDC source, RECT area) {
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    imagefiles::RgbImage picture(width, height);
    if (width <= 0 || height <= 0) return picture;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // rows from the top down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    const win32::UniqueMemoryDc memory(CreateCompatibleDC(source));
    void* bits = nullptr;
    const win32::UniqueGdiObject<HBITMAP> bitmap(
        CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (memory && bitmap && bits) {
        const HGDIOBJ old = SelectObject(memory.get(), bitmap.get());
        BitBlt(memory.get(), 0, 0, width, height, source, area.left, area.top, SRCCOPY);
        GdiFlush();
        const auto* pixels = static_cast<const uint8_t*>(bits);  // B, G, R, unused per pixel
        for (size_t i = 0; i < static_cast<size_t>(width) * static_cast<size_t>(height); ++i) {
            picture.pixels[3 * i] = pixels[4 * i + 2];
            picture.pixels[3 * i + 1] = pixels[4 * i + 1];
            picture.pixels[3 * i + 2] = pixels[4 * i];
        }
        SelectObject(memory.get(), old);
    }
    return picture;
}

}  // namespace window_capture
