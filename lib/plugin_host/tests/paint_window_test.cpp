// The window to paint into: what is filled into it reads back, by pixel and by picture, and
// stays there.
#include "plugin_host/paint_window.h"

#include <gtest/gtest.h>

namespace plugin_host {
namespace {

TEST(PaintWindow, ShowsWhatWasFilledInByPixelAndByPicture) {
    PaintWindow window(900, 700, 40, 30);
    ASSERT_NE(window.Handle(), nullptr);
    EXPECT_EQ(window.Width(), 40);
    EXPECT_EQ(window.Height(), 30);
    for (const COLORREF colour : {RGB(13, 57, 201), RGB(250, 4, 0)}) {
        window.Fill(colour);
        PaintWindow::Pump();
        const imagefiles::RgbImage picture = window.Picture();
        ASSERT_EQ(picture.width, 40);
        ASSERT_EQ(picture.height, 30);
        const uint32_t rgb = (uint32_t{GetRValue(colour)} << 16) |
                             (uint32_t{GetGValue(colour)} << 8) | GetBValue(colour);
        for (const POINT at : {POINT{0, 0}, POINT{39, 0}, POINT{0, 29}, POINT{39, 29}}) {
            EXPECT_EQ(window.Pixel(at.x, at.y), colour) << at.x << ", " << at.y;
            EXPECT_EQ(picture.Rgb(at.x, at.y), rgb) << at.x << ", " << at.y;
        }
    }
    EXPECT_EQ(window.Pixel(40, 0), CLR_INVALID);
}

}  // namespace
}  // namespace plugin_host
