// A visible popup window of the test's own: no frame, so its client area is the whole window,
// and without a window manager it appears exactly where asked. Its class erases nothing, so what
// is painted into it stays until the next paint.
#pragma once

#include <windows.h>

#include "unique_handle.h"

namespace tintvis_test {

class TestWindow {
public:
    // A window of `width` x `height` pixels with its top-left corner at (x, y) on the screen.
    TestWindow(int x, int y, int width, int height);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    HWND Handle() const { return window_.get(); }

    // Fills the whole client area with `colour`, as a known background.
    void Fill(COLORREF colour) const;
    // The colour at client coordinates (x, y), read back with GetPixel; CLR_INVALID outside.
    COLORREF Pixel(int x, int y) const;

private:
    win32::UniqueWindow window_;
    int width_;
    int height_;
};

}  // namespace tintvis_test
