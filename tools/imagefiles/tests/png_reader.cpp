/*
 * Decodes a PNG held in memory back into an RGB picture. ReadPng walks the chunks, checks each CRC
 * and joins the IDAT bodies; InflateZlib unpacks them, and the row filters are then undone
 * directly in the output picture. The bit reader is bounded to end before the trailing Adler-32,
 * which is compared once all blocks are decoded. Refused input is reported through the result: ok
 * is set only as the last step, and until then error holds the reason.
 */
#include "png_reader.h"

#include <cstdlib>

#include "checksums.h"

namespace {

// Takes the bits of each byte from the lowest up, from start to just before end. It keeps a
// reference to the bytes, so they must outlive the reader.
class BitReader {
public:
    BitReader(const std::vector<uint8_t>& bytes, size_t start, size_t end) : bytes_(bytes), at_(start), end_(end) {}

    // The first bit read becomes the lowest: 1, 0, 1, 1 gives 1 + 4 + 8 = 13. On false the data
    // ran out, and the bits read up to there are used up.
    bool Bits(int count, uint32_t& value) {
        value = 0;
        for (int i = 0; i < count; ++i) {
            uint32_t bit;
            if (!Bit(bit)) return false;
            value |= bit << i;
        }
        return true;
    }
    bool Bit(uint32_t& bit) {
        if (at_ >= end_) return false;
        bit = (bytes_[at_] >> used_) & 1u;
        if (++used_ == 8) {
            used_ = 0;
            ++at_;
        }
        return true;
    }
    // The length of a stored block begins on a byte boundary, so the rest of a partly read byte is
    // dropped. On a boundary nothing moves.
    void SkipToByte() {
        if (used_ != 0) {
            used_ = 0;
            ++at_;
        }
    }
    size_t ByteAt() const { return at_; }
    // Leaves used_ as it is, so the reader must already stand on a byte boundary; the stored block
    // calls SkipToByte first.
    void SetByteAt(size_t at) { at_ = at; }

private:
    const std::vector<uint8_t>& bytes_;
    size_t at_;
    size_t end_;
    int used_ = 0;
};

// Reads one symbol of the fixed literal/length code: codes are sent from their top bit.
bool ReadFixedSymbol(BitReader& in, uint32_t& symbol) {
    uint32_t code = 0;
    // Shorter codes are tested first, and no code is the start of a longer one. The bits 11000101
    // match nothing at seven (0x62) and give 280 + 5 = 285 at eight. What is above 0xC7 after
    // eight bits is at least 0x190 after nine, so only running out of data ends in false.
    for (int length = 1; length <= 9; ++length) {
        uint32_t bit;
        if (!in.Bit(bit)) return false;
        code = (code << 1) | bit;
        if (length == 7 && code <= 0x17) { symbol = 256 + code; return true; }
        if (length == 8 && code >= 0x30 && code <= 0xBF) { symbol = code - 0x30; return true; }
        if (length == 8 && code >= 0xC0 && code <= 0xC7) { symbol = 280 + code - 0xC0; return true; }
        if (length == 9 && code >= 0x190) { symbol = 144 + code - 0x190; return true; }
    }
    return false;
}

constexpr uint16_t LengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                     31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t LengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                     2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t DistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                       193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t DistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                       6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Reads four bytes from at on, so callers check the size first.
uint32_t BigEndian32(const std::vector<uint8_t>& in, size_t at) {
    return (uint32_t{in[at]} << 24) | (uint32_t{in[at + 1]} << 16) | (uint32_t{in[at + 2]} << 8) | in[at + 3];
}

// Starts from a fresh result, so bytes decoded before the failure are not handed back.
InflateResult Fail(const char* why) {
    InflateResult result;
    result.error = why;
    return result;
}

}  // namespace

InflateResult InflateZlib(const std::vector<uint8_t>& stream) {
    // Two header bytes and four of checksum are the least possible; the test also keeps the
    // subtraction for end from wrapping below zero.
    if (stream.size() < 6) return Fail("zlib stream too short");
    // The low four bits name the method, 8 for deflate. Both bytes as one number must divide by
    // 31, as 0x78DA = 30938 = 31 * 998 does. Bit 0x20 announces a preset dictionary, which is
    // refused.
    if ((stream[0] & 0x0F) != 8 || ((stream[0] << 8) | stream[1]) % 31 != 0 || (stream[1] & 0x20))
        return Fail("bad zlib header");
    const size_t end = stream.size() - 4;
    BitReader in(stream, 2, end);
    InflateResult result;
    std::vector<uint8_t>& out = result.bytes;
    uint32_t final = 0;
    // One block per pass. The output is shared by all blocks, so a distance may reach back into an
    // earlier one.
    while (!final) {
        uint32_t type;
        if (!in.Bits(1, final) || !in.Bits(2, type)) return Fail("cut short in a block header");
        if (type == 0) {
            in.SkipToByte();
            const size_t at = in.ByteAt();
            if (at + 4 > end) return Fail("cut short in a stored block");
            const uint32_t length = uint32_t{stream[at]} | (uint32_t{stream[at + 1]} << 8);
            const uint32_t inverse = uint32_t{stream[at + 2]} | (uint32_t{stream[at + 3]} << 8);
            // The length is sent a second time with its bits inverted: 5 comes as 0x0005 and
            // 0xFFFA.
            if ((length ^ 0xFFFF) != inverse) return Fail("stored block length check fails");
            if (at + 4 + length > end) return Fail("stored block runs past the end");
            out.insert(out.end(), stream.begin() + static_cast<long>(at + 4), stream.begin() + static_cast<long>(at + 4 + length));
            in.SetByteAt(at + 4 + length);
        } else if (type == 1) {
            for (;;) {
                uint32_t symbol;
                if (!ReadFixedSymbol(in, symbol)) return Fail("bad or cut-short symbol");
                if (symbol < 256) { out.push_back(static_cast<uint8_t>(symbol)); continue; }
                if (symbol == 256) break;
                // Symbols 286 and 287 have codes but no entry in the length tables, which end at
                // index 285 - 257 = 28.
                if (symbol > 285) return Fail("length symbol out of range");
                uint32_t extra, distanceCode, distanceExtra;
                if (!in.Bits(LengthExtra[symbol - 257], extra)) return Fail("cut short in a length");
                const uint32_t length = LengthBase[symbol - 257] + extra;
                uint32_t reversed;
                if (!in.Bits(5, reversed)) return Fail("cut short in a distance");
                distanceCode = 0;
                // Bits puts the first bit lowest, but a distance code is sent from its top bit, so
                // the five bits are turned round: 0, 0, 0, 1, 0 is read as 8 and becomes 2.
                for (int i = 0; i < 5; ++i) distanceCode |= ((reversed >> i) & 1u) << (4 - i);
                if (distanceCode > 29) return Fail("distance symbol out of range");
                if (!in.Bits(DistanceExtra[distanceCode], distanceExtra)) return Fail("cut short in a distance");
                const size_t distance = DistanceBase[distanceCode] + distanceExtra;
                if (distance > out.size()) return Fail("distance reaches before the start");
                // Copies byte by byte because the source may overlap what is being added: distance
                // 1 and length 4 repeat the last byte four times.
                for (uint32_t i = 0; i < length; ++i) out.push_back(out[out.size() - distance]);
            }
        } else {
            return Fail("block type not supported by this reader");
        }
    }
    if (BigEndian32(stream, end) != Adler32(out.data(), out.size())) return Fail("Adler-32 mismatch");
    result.ok = true;
    return result;
}

PngReadResult ReadPng(const std::vector<uint8_t>& file) {
    PngReadResult result;
    static const uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() < 8 || !std::equal(Signature, Signature + 8, file.begin())) {
        result.error = "no PNG signature";
        return result;
    }
    size_t at = 8;
    std::vector<uint8_t> idat;
    int width = 0, height = 0;
    bool sawEnd = false;
    while (!sawEnd) {
        // Length, type and CRC take 12 bytes even when the body is empty. A file that ends without
        // IEND also stops here.
        if (at + 12 > file.size()) { result.error = "chunk cut short"; return result; }
        const uint32_t length = BigEndian32(file, at);
        if (at + 12 + length > file.size()) { result.error = "chunk runs past the end"; return result; }
        const std::string type(file.begin() + static_cast<long>(at + 4), file.begin() + static_cast<long>(at + 8));
        if (BigEndian32(file, at + 8 + length) != Crc32(&file[at + 4], 4 + length)) {
            result.error = "CRC mismatch in " + type;
            return result;
        }
        const size_t body = at + 8;
        if (type == "IHDR") {
            if (length != 13) { result.error = "IHDR length"; return result; }
            width = static_cast<int>(BigEndian32(file, body));
            height = static_cast<int>(BigEndian32(file, body + 4));
            if (file[body + 8] != 8 || file[body + 9] != 2 || file[body + 10] != 0 || file[body + 11] != 0 ||
                file[body + 12] != 0) {
                result.error = "only 8-bit RGB without interlace is supported";
                return result;
            }
        } else if (type == "IDAT") {
            // The zlib stream may be split between IDAT chunks at any byte, so it is unpacked only
            // after all of them are joined.
            idat.insert(idat.end(), file.begin() + static_cast<long>(body), file.begin() + static_cast<long>(body + length));
        } else if (type == "IEND") {
            sawEnd = true;
        }
        // Chunks of other types are passed over once their CRC has been checked.
        at += 12 + length;
    }
    const InflateResult inflated = InflateZlib(idat);
    if (!inflated.ok) { result.error = inflated.error; return result; }
    const size_t stride = static_cast<size_t>(width) * 3;
    // Each row carries one filter byte in front: 3 x 2 pixels need (9 + 1) * 2 = 20 bytes. The
    // loop below relies on this size for its indexes.
    if (inflated.bytes.size() != (stride + 1) * static_cast<size_t>(height)) {
        result.error = "image data has the wrong length";
        return result;
    }
    result.picture = RgbImage(width, height);
    std::vector<uint8_t>& px = result.picture.pixels;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = &inflated.bytes[static_cast<size_t>(y) * (stride + 1)];
        uint8_t* outRow = &px[static_cast<size_t>(y) * stride];
        // Predictions use rebuilt bytes from the output, not the filtered input, so rows must go
        // from top to bottom and bytes from left to right.
        const uint8_t* above = y > 0 ? outRow - stride : nullptr;
        for (size_t i = 0; i < stride; ++i) {
            const int a = i >= 3 ? outRow[i - 3] : 0;
            const int b = above ? above[i] : 0;
            const int c = (above && i >= 3) ? above[i - 3] : 0;
            int predictor = 0;
            switch (row[0]) {
                case 0: predictor = 0; break;
                case 1: predictor = a; break;
                case 2: predictor = b; break;
                case 3: predictor = (a + b) / 2; break;
                case 4: {
                    // Paeth takes the neighbour nearest to a + b - c, with ties going to a, then
                    // b. For a = 10, b = 20, c = 12 the estimate is 18 and the distances are 8, 2
                    // and 6, so b is chosen.
                    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                    predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
                    break;
                }
                // Earlier rows are already in the picture at this point, so callers must look at
                // ok before using it.
                default: result.error = "unknown row filter"; return result;
            }
            // The cast drops the carry, which reverses the wrap made when filtering: 251 + 10
            // gives 5.
            outRow[i] = static_cast<uint8_t>(row[1 + i] + predictor);
        }
    }
    result.ok = true;
    return result;
}
