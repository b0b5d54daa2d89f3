/*
 * Checks the still PNG writer, the BMP reader and writer, and the joining of pictures. PNG output
 * is held against fixed bytes and also read back with ReadPng; that reader and InflateZlib are
 * themselves tried on damaged files and on streams with a known text, so that a successful round
 * trip means something. Pattern draws the pictures for the round trips of both formats. The tests
 * share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imagefiles/bmp_file.h"
#include "imagefiles/png_file.h"
#include "testing/png/png_reader.h"

namespace {

using imagefiles::DecodeBmp;
using imagefiles::EncodeBmp;
using imagefiles::EncodePng;
using imagefiles::JoinSideBySide;
using imagefiles::RgbImage;

// Needs four bytes from at on, so a test must make sure of the file's size before calling it.
uint32_t BigEndian32(const std::vector<uint8_t>& bytes, size_t at) {
    return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) |
           (uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

// Every PNG file ends with the same twelve bytes: an empty IEND chunk and its CRC-32, the value
// that the format's own documents give for it.
TEST(PngWriter, EndsWithThePublishedEmptyEndChunk) {
    RgbImage picture(3, 2);
    const std::vector<uint8_t> png = EncodePng(picture);
    // With fewer than twelve bytes, end() - 12 would point before the start of the vector.
    ASSERT_GE(png.size(), 12u);
    const std::vector<uint8_t> tail(png.end() - 12, png.end());
    EXPECT_EQ(tail, (std::vector<uint8_t>{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}));
}

// The header chunk of a 1 x 1 RGB picture: its CRC-32 as a standard implementation computes it.
TEST(PngWriter, HeaderChunkCarriesItsCrc) {
    const std::vector<uint8_t> png = EncodePng(RgbImage(1, 1));
    // After the 8 bytes of signature come the length at 8, the type at 12, the 13 bytes of body at
    // 16 and the CRC at 29, so the chunk ends at 33.
    ASSERT_GE(png.size(), 33u);
    EXPECT_EQ(BigEndian32(png, 8), 13u);
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_EQ(BigEndian32(png, 29), 0x907753DEu);
}

TEST(PngReader, RefusesDamagedFiles) {
    const std::vector<uint8_t> good = EncodePng(RgbImage(5, 4));
    const size_t idatBody = 8 + 25 + 8;  // signature, IHDR chunk, IDAT length and type
    struct Case {
        const char* why;
        // An index at or past the end of what is kept flips nothing, as in the row that only cuts
        // the file.
        size_t flipAt;
        size_t keep;
        const char* error;
    };
    const Case cases[] = {
        {"a byte of the image data changed", idatBody + 2, good.size(), "CRC mismatch in IDAT"},
        {"a byte of the header changed", 20, good.size(), "CRC mismatch in IHDR"},
        {"the signature changed", 1, good.size(), "no PNG signature"},
        {"the end chunk missing", good.size(), good.size() - 12, "chunk cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> bad(good.begin(), good.begin() + static_cast<long>(c.keep));
        if (c.flipAt < bad.size()) bad[c.flipAt] ^= 0x01;
        const auto read = ReadPng(bad);
        EXPECT_FALSE(read.has_value());
        EXPECT_EQ(read.error(), c.error);
    }
}

TEST(PngReader, RefusesZlibStreamsThatAreCutOrDamaged) {
    // "aaaa...bcabcabcabc" from a standard encoder, as in the case below.
    const std::vector<uint8_t> stream = {0x78, 0xDA, 0x4B, 0x4C, 0x24, 0x0C, 0x92, 0x92,
                                         0xE1, 0x08, 0x00, 0xAB, 0xEC, 0x11, 0xDC};
    // The last four bytes are the checksum of the text, so dropping five also takes the last byte
    // of the deflate data.
    std::vector<uint8_t> cut(stream.begin(), stream.end() - 5);
    std::vector<uint8_t> wrongSum = stream;
    wrongSum.back() ^= 0x01;
    std::vector<uint8_t> trailing = stream;
    // The stream itself stays whole here; a byte left over after the checksum must be refused too.
    trailing.push_back(0);
    for (const auto& bad : {cut, wrongSum, trailing}) {
        const auto result = InflateZlib(bad);
        EXPECT_FALSE(result.has_value());
        EXPECT_FALSE(result.error().empty());
    }
}

// Streams made by a standard deflate encoder: they prove that the test's reader decodes the
// fixed codes, lengths and distances the way the format means them.
TEST(PngReader, DecodesStreamsOfAStandardEncoder) {
    const struct {
        std::vector<uint8_t> stream;
        std::string text;
    } cases[] = {
        {{0x78, 0xDA, 0xCB, 0x48, 0xCD, 0xC9, 0xC9, 0x57, 0xC8, 0x40, 0x27, 0x75,
          0x14, 0x12, 0x15, 0x4A, 0x52, 0x8B, 0x4B, 0x14, 0xF2, 0xD3, 0x14, 0x4A,
          0x32, 0x52, 0x15, 0x0A, 0xF2, 0xD2, 0x15, 0xCA, 0x8B, 0x32, 0x4B, 0x52,
          0x8B, 0x14, 0x0C, 0xE0, 0x00, 0x00, 0x89, 0x37, 0x13, 0xB6},
         "hello hello hello hello, a test of the png writer 0000000000"},
        {{0x78, 0xDA, 0x4B, 0x4C, 0x24, 0x0C, 0x92, 0x92, 0xE1, 0x08, 0x00, 0xAB, 0xEC, 0x11, 0xDC},
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaabcabcabcabc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto result = InflateZlib(c.stream);
        // Ends the whole test and not just this case, since the next line reads the decoded bytes.
        ASSERT_TRUE(result.has_value()) << result.error();
        EXPECT_EQ(std::string(result->begin(), result->end()), c.text);
    }
}

RgbImage Pattern(int width, int height, int kind) {
    RgbImage picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t rgb = 0;
            switch (kind) {
                case 0:
                    rgb = 0x202830;
                    break;  // one colour
                case 1:
                    // Integer division: a picture one pixel wide has no left block and is all
                    // 0x0000FE.
                    rgb = x < width / 2 ? 0xFEFE00u : 0x0000FEu;
                    break;  // two blocks
                case 2:
                    // The product wraps around at 32 bits, which is well defined for unsigned
                    // numbers, so the noise is the same on each run.
                    rgb = (static_cast<uint32_t>(x * 7919 + y * 104729) * 2654435761u) & 0xFFFFFF;
                    break;  // noise
                default:
                    // Each column adds 1 to red, 2 to green and 3 to blue, and each row adds 3, 2
                    // and 1: pixel (1, 1) is 0x040404. Past 255 a colour carries into the next
                    // one, and the mask drops what leaves red.
                    rgb = static_cast<uint32_t>(x * 0x010203 + y * 0x030201) & 0xFFFFFF;
                    break;  // ramps
            }
            picture.SetRgb(x, y, rgb);
        }
    return picture;
}

TEST(PngWriter, RoundTripsThroughAnIndependentReader) {
    const struct {
        int width, height, kind;
    } cases[] = {
        {1, 1, 0},     {1, 1, 2},   {3, 2, 3},    {200, 120, 0},
        {200, 120, 1}, {97, 31, 2}, {300, 40, 3}, {1000, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " kind " << c.kind);
        const RgbImage picture = Pattern(c.width, c.height, c.kind);
        const auto read = ReadPng(EncodePng(picture));
        ASSERT_TRUE(read.has_value()) << read.error();
        // The pixels are one flat list, and a 3x2 picture has as many bytes as a 2x3 one, so the
        // size is checked on its own.
        EXPECT_EQ(read->width, c.width);
        EXPECT_EQ(read->height, c.height);
        EXPECT_EQ(read->pixels, picture.pixels);
    }
}

// Kind 1 has the same two blocks in every row, so with the Up filter each row after the first
// becomes all zeros. The limit is one eighteenth of the 72000 raw bytes.
TEST(PngWriter, ShrinksSolidRectangles) {
    // 200 x 120 of one colour is 72 KB raw; runs of the previous byte must bring it far down.
    EXPECT_LT(EncodePng(Pattern(200, 120, 1)).size(), 4000u);
}

TEST(BmpFile, RoundTripsOddWidthsWithRowPadding) {
    // Rows of 3, 6, 9 and 12 bytes need 1, 2, 3 and 0 bytes of padding, so these widths cover each
    // case.
    for (const int width : {1, 2, 3, 4, 5, 199}) {
        SCOPED_TRACE(width);
        const RgbImage picture = Pattern(width, 7, 3);
        const std::vector<uint8_t> bmp = EncodeBmp(picture);
        // 54 bytes of headers, then rows rounded up to a multiple of four: width 5 has 15 bytes a
        // row, stored as 16, which gives 54 + 16 * 7 = 166.
        EXPECT_EQ(bmp.size(), 54 + ((static_cast<size_t>(width) * 3 + 3) / 4 * 4) * 7);
        const auto back = DecodeBmp(bmp);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->pixels, picture.pixels);
    }
}

TEST(BmpFile, StoresBottomRowFirstInBlueGreenRedOrder) {
    RgbImage picture(1, 2);
    picture.SetRgb(0, 0, 0x112233);  // top
    picture.SetRgb(0, 1, 0x445566);  // bottom
    const std::vector<uint8_t> bmp = EncodeBmp(picture);
    ASSERT_EQ(bmp.size(), 54u + 8u);
    EXPECT_EQ(std::vector<uint8_t>(bmp.begin() + 54, bmp.end()),
              (std::vector<uint8_t>{0x66, 0x55, 0x44, 0, 0x33, 0x22, 0x11, 0}));
}

TEST(BmpFile, RefusesWhatItCannotRead) {
    // Rows of 4 pixels take 12 bytes and need no padding, so dropping the last byte of the file
    // cuts into a pixel.
    const std::vector<uint8_t> good = EncodeBmp(Pattern(4, 4, 3));
    struct Case {
        const char* why;
        size_t offset;
        // A 'B' at offset 0 is what the file holds there already, so the rows that write it test
        // the cut alone.
        uint8_t value;
        size_t keep;
    };
    const Case cases[] = {
        {"not BM", 0, 'X', good.size()},    {"32 bits per pixel", 28, 32, good.size()},
        {"compressed", 30, 1, good.size()}, {"pixels cut short", 0, 'B', good.size() - 1},
        {"header cut short", 0, 'B', 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> bad(good.begin(), good.begin() + static_cast<long>(c.keep));
        if (c.offset < bad.size()) bad[c.offset] = c.value;
        EXPECT_FALSE(DecodeBmp(bad).has_value());
    }
}

TEST(JoinSideBySide, PlacesPicturesWithGaps) {
    RgbImage a(2, 2), b(1, 4);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) a.SetRgb(x, y, 0xAA0000);
    for (int y = 0; y < 4; ++y) b.SetRgb(0, y, 0x00BB00);
    const RgbImage strip = JoinSideBySide({a, b}, 1, 0x000033);
    // Left edge, a, gap, b, right edge: a takes columns 1 and 2, and b column 4. The taller b sets
    // the height, and a starts at row 1 + (4 - 2) / 2 = 2.
    EXPECT_EQ(strip.width, 1 + 2 + 1 + 1 + 1);
    EXPECT_EQ(strip.height, 1 + 4 + 1);
    EXPECT_EQ(strip.Rgb(0, 0), 0x000033u);
    EXPECT_EQ(strip.Rgb(1, 1), 0x000033u);  // a is centred: rows 2 and 3
    EXPECT_EQ(strip.Rgb(1, 2), 0xAA0000u);
    EXPECT_EQ(strip.Rgb(2, 3), 0xAA0000u);
    EXPECT_EQ(strip.Rgb(3, 2), 0x000033u);
    EXPECT_EQ(strip.Rgb(4, 1), 0x00BB00u);
    EXPECT_EQ(strip.Rgb(4, 4), 0x00BB00u);
    EXPECT_EQ(strip.Rgb(4, 5), 0x000033u);
}

}  // namespace
