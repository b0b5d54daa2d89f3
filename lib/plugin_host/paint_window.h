// A window for a plug-in to paint into: a visible popup without a frame, so that its client area
// is the whole window and, without a window manager, it appears exactly where asked; shown
// without taking the focus (from no other program either). Its class erases nothing, so whatever
// is painted into it stays until the next paint, and a picture of it shows what the plug-in drew.
#pragma once

#include <windows.h>

#include "imagefiles/rgb_image.h"
#include "win32/unique_handle.h"

namespace plugin_host {

class PaintWindow {
public:
    // A window of `width` x `height` pixels with its top-left corner at (x, y) on the screen.
    PaintWindow(int x, int y, int width, int height, const wchar_t* title = L"plug-in window");
    ~PaintWindow();
    PaintWindow(const PaintWindow&) = delete;
    PaintWindow& operator=(const PaintWindow&) = delete;

    HWND Handle() const { return window_.get(); }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Fills the whole window with `colour`, as a known background.
    void Fill(COLORREF colour) const;
    // What the window shows now.
    imagefiles::RgbImage Picture() const;
    // The colour at client coordinates (x, y), read back with GetPixel; CLR_INVALID outside.
    COLORREF Pixel(int x, int y) const;
    // Handles the messages that wait, so that none arrives between a paint and a picture.
    static void Pump();
    // The name of these windows' class, by which they are told from other windows.
    static const wchar_t* ClassName();

private:
    win32::UniqueWindow window_;
    int width_;
    int height_;
};

}  // namespace plugin_host
