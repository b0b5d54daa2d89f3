/*
 * Encodes an RGB picture as a PNG in memory and writes it to a file. The rows are filtered,
 * compressed into one deflate block with the fixed codes, wrapped as a zlib stream and stored in a
 * single IDAT chunk. The compressor looks only for repeats of the previous byte, so the saving
 * depends on the filters turning flat areas and repeated rows into runs of zeros. The Adler-32 is
 * taken over the filtered bytes, before compression.
 */
#include "png_file.h"

#include <cstdio>

#include "checksums.h"

namespace {

// Bits go out least significant first, as deflate packs them.
class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}

    void Bits(uint32_t value, int count) {
        for (int i = 0; i < count; ++i) Bit((value >> i) & 1);
    }
    // Huffman codes go out from their most significant bit.
    void Code(uint32_t code, int length) {
        for (int i = length - 1; i >= 0; --i) Bit((code >> i) & 1);
    }
    // Fills the unused high bits of a partial byte with zeros; on a byte boundary it adds nothing,
    // so a last call after a full byte does no harm.
    void Flush() {
        if (used_ > 0) out_.push_back(pending_);
        pending_ = 0;
        used_ = 0;
    }

private:
    void Bit(uint32_t bit) {
        pending_ = static_cast<uint8_t>(pending_ | (bit << used_));
        if (++used_ == 8) Flush();
    }
    std::vector<uint8_t>& out_;
    uint8_t pending_ = 0;
    int used_ = 0;
};

// The fixed literal/length code of deflate.
void WriteFixedSymbol(BitWriter& bits, uint32_t symbol) {
    // Each range has its own code length and first code: symbol 97 becomes 0x30 + 97 = 0x91 in 8
    // bits, and symbol 256 becomes seven zero bits.
    if (symbol < 144) bits.Code(0x30 + symbol, 8);
    else if (symbol < 256) bits.Code(0x190 + symbol - 144, 9);
    else if (symbol < 280) bits.Code(symbol - 256, 7);
    else bits.Code(0xC0 + symbol - 280, 8);
}

constexpr uint16_t LengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                     31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t LengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                     2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

void WriteRunOfPrevious(BitWriter& bits, uint32_t length) {
    // Finds the largest base not above the length, which must be 3 to 258. Length 20 stops at
    // index 12 (base 19), giving symbol 269 and the remainder 1 in two extra bits.
    int index = 28;
    while (LengthBase[index] > length) --index;
    WriteFixedSymbol(bits, 257 + static_cast<uint32_t>(index));
    bits.Bits(length - LengthBase[index], LengthExtra[index]);
    bits.Code(0, 5);  // distance code 0: one byte back
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out;
    BitWriter bits(out);
    bits.Bits(1, 1);  // the final block
    bits.Bits(1, 2);  // compressed with the fixed codes
    size_t i = 0;
    while (i < data.size()) {
        // Counts how many bytes from i on equal the byte before i. The first byte has no
        // predecessor and goes out as a literal, so five equal bytes at the start become one
        // literal and a run of 4.
        size_t run = 0;
        if (i > 0)
            while (run < 258 && i + run < data.size() && data[i + run] == data[i - 1]) ++run;
        // The shortest length that deflate can express is 3, so shorter repeats go out as
        // literals.
        if (run >= 3) {
            WriteRunOfPrevious(bits, static_cast<uint32_t>(run));
            i += run;
        } else {
            WriteFixedSymbol(bits, data[i]);
            ++i;
        }
    }
    WriteFixedSymbol(bits, 256);  // end of block
    bits.Flush();
    return out;
}

// Filter type byte, then the row: Sub subtracts the pixel to the left, Up the pixel above.
std::vector<uint8_t> FilterRows(const RgbImage& picture) {
    const size_t stride = static_cast<size_t>(picture.width) * 3;
    std::vector<uint8_t> filtered;
    filtered.reserve((stride + 1) * static_cast<size_t>(picture.height));
    std::vector<uint8_t> sub(stride), up(stride);
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* row = &picture.pixels[picture.Offset(0, y)];
        const uint8_t* above = y > 0 ? row - stride : nullptr;
        size_t subZeros = 0, upZeros = 0;
        for (size_t i = 0; i < stride; ++i) {
            // A missing neighbour counts as 0, and the difference wraps modulo 256: 5 - 10 is
            // stored as 251.
            sub[i] = static_cast<uint8_t>(row[i] - (i >= 3 ? row[i - 3] : 0));
            up[i] = static_cast<uint8_t>(row[i] - (above ? above[i] : 0));
            subZeros += sub[i] == 0;
            upZeros += up[i] == 0;
        }
        // The filter that gives more zeros is likely to give longer runs; a tie goes to Sub.
        const bool useUp = upZeros > subZeros;
        filtered.push_back(useUp ? 2 : 1);
        const std::vector<uint8_t>& chosen = useUp ? up : sub;
        filtered.insert(filtered.end(), chosen.begin(), chosen.end());
    }
    return filtered;
}

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char (&type)[5], const std::vector<uint8_t>& body) {
    // The length counts the body alone, while the CRC below covers the type as well.
    PutBigEndian(out, static_cast<uint32_t>(body.size()));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    PutBigEndian(out, Crc32(&out[typeAt], 4 + body.size()));
}

}  // namespace

std::vector<uint8_t> EncodePng(const RgbImage& picture) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

    std::vector<uint8_t> header;
    PutBigEndian(header, static_cast<uint32_t>(picture.width));
    PutBigEndian(header, static_cast<uint32_t>(picture.height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, adaptive filters, no interlace
    PutChunk(png, "IHDR", header);

    const std::vector<uint8_t> filtered = FilterRows(picture);
    // Read as one big-endian number, the two bytes must be a multiple of 31: 0x7801 is 30721 = 31
    // * 991.
    std::vector<uint8_t> zlib = {0x78, 0x01};  // deflate, 32 KiB window, no dictionary
    const std::vector<uint8_t> deflated = Deflate(filtered);
    zlib.insert(zlib.end(), deflated.begin(), deflated.end());
    PutBigEndian(zlib, Adler32(filtered.data(), filtered.size()));
    PutChunk(png, "IDAT", zlib);

    PutChunk(png, "IEND", {});
    return png;
}

bool SavePng(const std::string& path, const RgbImage& picture) {
    const std::vector<uint8_t> png = EncodePng(picture);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // The file is closed before the write result is looked at, so a short write does not leave it
    // open. Buffered bytes may fail only on closing, so that result counts too.
    return std::fclose(file) == 0 && written;
}
