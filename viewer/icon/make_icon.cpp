// make_icon PICTURE OUTPUT.ico: writes the icon file of one 32 x 32 image of 16 colours
// (4 bits per pixel) from a text picture with its palette (see mainicon.txt). Run at build time,
// so that the icon is made from the source tree and comes out the same every time.
//
// Icon file written, all integers little-endian:
//   OFFSET  SIZE  CONTENT
//   0         6   directory: reserved 0, type 1 (icon), 1 image
//   6        16   entry: width 32, height 32, 16 colours, reserved 0, 1 plane, 4 bits,
//                 image size 744, image offset 22
//   22       40   BITMAPINFOHEADER: size 40, width 32, height 64 (colour and mask), 1 plane,
//                 4 bits, no compression, image size 640
//   62       64   palette: 16 entries of blue, green, red, 0
//   126     512   colour rows, bottom row first, 16 bytes a row, high nibble the left pixel
//   638     128   mask rows, bottom row first, 4 bytes a row, a set bit is transparent
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "file_bytes/file_bytes.h"
#include "bytes/little_endian.h"
#include "result/result.h"

namespace {

using result::Failure;

constexpr int Side = 32;
constexpr int Colours = 16;

struct Picture {
    std::uint32_t palette[Colours] = {};  // 0xRRGGBB
    std::vector<std::string> rows;
};

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The picture described in the file at `path`, or what is wrong with it (with its line).
result::Result<Picture> ReadPicture(const char* path) {
    const auto bytes = file_bytes::Load(path);
    if (!bytes) return Failure(std::string("cannot open ") + path);
    Picture picture;
    std::vector<std::string> lines;
    std::string line;
    for (const std::uint8_t c : *bytes) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line.push_back(static_cast<char>(c));
        }
    }
    if (!line.empty()) lines.push_back(line);

    enum { None, Palette, Picture } section = None;
    bool seen[Colours] = {};
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string& text = lines[n];
        const std::string where = std::string(path) + ":" + std::to_string(n + 1) + ": ";
        if (text.empty() || text[0] == '#') continue;
        if (text == "palette") {
            section = Palette;
            continue;
        }
        if (text == "picture") {
            section = Picture;
            continue;
        }
        if (section == Palette) {
            unsigned rgb = 0;
            const int index = HexValue(text[0]);
            if (index < 0 || text.size() < 8 || text[1] != ' ' ||
                std::sscanf(text.c_str() + 2, "%6x", &rgb) != 1) {
                return Failure(where + "expected an index and six hex digits");
            }
            picture.palette[index] = rgb;
            seen[index] = true;
        } else if (section == Picture) {
            if (text.size() != Side) return Failure(where + "a row has 32 pixels");
            for (char c : text) {
                if (c != '.' && HexValue(c) < 0)
                    return Failure(where + "a pixel is a hex digit or '.'");
            }
            picture.rows.push_back(text);
        } else {
            return Failure(where + "text before 'palette'");
        }
    }
    for (bool s : seen) {
        if (!s) return Failure("the palette needs all 16 entries");
    }
    if (picture.rows.size() != Side) return Failure("the picture needs 32 rows");
    return picture;
}

using little_endian::Put16;
using little_endian::Put32;

std::vector<std::uint8_t> IconFile(const Picture& picture) {
    constexpr std::uint32_t ColourBytes = Side * Side / 2;
    constexpr std::uint32_t MaskBytes = Side * Side / 8;
    constexpr std::uint32_t ImageBytes = 40 + Colours * 4 + ColourBytes + MaskBytes;

    std::vector<std::uint8_t> out;
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, 1);

    out.push_back(Side);
    out.push_back(Side);
    out.push_back(Colours);
    out.push_back(0);
    Put16(out, 1);
    Put16(out, 4);
    Put32(out, ImageBytes);
    Put32(out, 22);

    Put32(out, 40);
    Put32(out, Side);
    Put32(out, Side * 2);
    Put16(out, 1);
    Put16(out, 4);
    Put32(out, 0);
    Put32(out, ColourBytes + MaskBytes);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);

    for (std::uint32_t rgb : picture.palette) {
        out.push_back(static_cast<std::uint8_t>(rgb & 0xFF));
        out.push_back(static_cast<std::uint8_t>((rgb >> 8) & 0xFF));
        out.push_back(static_cast<std::uint8_t>((rgb >> 16) & 0xFF));
        out.push_back(0);
    }
    for (int y = Side - 1; y >= 0; --y) {
        const std::string& row = picture.rows[static_cast<std::size_t>(y)];
        for (int x = 0; x < Side; x += 2) {
            const int left = row[static_cast<std::size_t>(x)] == '.'
                                 ? 0
                                 : HexValue(row[static_cast<std::size_t>(x)]);
            const int right = row[static_cast<std::size_t>(x + 1)] == '.'
                                  ? 0
                                  : HexValue(row[static_cast<std::size_t>(x + 1)]);
            out.push_back(static_cast<std::uint8_t>(left << 4 | right));
        }
    }
    for (int y = Side - 1; y >= 0; --y) {
        const std::string& row = picture.rows[static_cast<std::size_t>(y)];
        for (int x = 0; x < Side; x += 8) {
            unsigned bits = 0;
            for (int i = 0; i < 8; ++i) {
                if (row[static_cast<std::size_t>(x + i)] == '.') bits |= 0x80u >> i;
            }
            out.push_back(static_cast<std::uint8_t>(bits));
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icon PICTURE OUTPUT.ico\n");
        return 2;
    }
    const auto picture = ReadPicture(argv[1]);
    if (!picture) {
        std::fprintf(stderr, "make_icon: %s\n", picture.error().c_str());
        return 1;
    }
    if (const auto saved = file_bytes::Save(argv[2], IconFile(*picture)); !saved) {
        std::fprintf(stderr, "make_icon: %s\n", saved.error().c_str());
        std::remove(argv[2]);  // no icon rather than a cut one
        return 1;
    }
    return 0;
}
