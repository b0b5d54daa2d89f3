/*
 * Turns the bytes of a PNG or an animated PNG into RGB pictures, refusing what it cannot read with
 * a text that says why. One walker checks signature, lengths and CRCs and hands each chunk to a
 * callback; the still reader gathers the image data there, while the animation reader also runs a
 * small state machine over the frame chunks. Gathered data is inflated and unfiltered only when it
 * is whole, by the same decoder for still pictures, frames and default image. Animation frames are
 * drawn onto one shared canvas in file order, so each result depends on the frames before it.
 */
#include "png_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <utility>

namespace {

using result::Failure;

// The caller must know that four bytes exist at `at`. The bytes 00 00 01 2C give 300.
uint32_t BigEndian32(const std::vector<uint8_t>& in, size_t at) {
    // Widened before shifting: a plain uint8_t becomes a signed int, and a first byte of 0x80 or
    // more shifted by 24 would reach its sign bit.
    return (uint32_t{in[at]} << 24) | (uint32_t{in[at + 1]} << 16) | (uint32_t{in[at + 2]} << 8) |
           in[at + 3];
}

uint16_t BigEndian16(const std::vector<uint8_t>& in, size_t at) {
    return static_cast<uint16_t>((in[at] << 8) | in[at + 1]);
}

struct Chunk {
    std::string type;
    // An offset, not a copy: a Chunk means something only together with the file it was read from.
    size_t body = 0;  // where its body starts in the file
    uint32_t length = 0;
};

// Checks the signature, then hands each chunk, its CRC checked, to `visit` until IEND has been
// handed over. A refusal of `visit` stops the walk and is the answer.
result::Result<void> WalkChunks(const std::vector<uint8_t>& file,
                                const std::function<result::Result<void>(const Chunk&)>& visit) {
    static const uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() < 8 || !std::equal(Signature, Signature + 8, file.begin()))
        return Failure("no PNG signature");
    size_t at = 8;
    for (;;) {
        // 12 is what a chunk takes without its body: length, type and CRC, four bytes each. `at`
        // never passes the end, so the subtraction cannot wrap. A file that ends without IEND is
        // refused here.
        if (file.size() - at < 12) return Failure("chunk cut short");
        Chunk chunk;
        chunk.length = BigEndian32(file, at);
        // Compared by subtraction, since adding a huge length to `at` could overflow where size_t
        // has 32 bits. Past this line the body and its CRC are known to lie inside the file.
        if (chunk.length > file.size() - at - 12) return Failure("chunk runs past the end");
        chunk.type.assign(file.begin() + static_cast<long>(at + 4),
                          file.begin() + static_cast<long>(at + 8));
        chunk.body = at + 8;
        // The CRC covers the type and the body but not the length field, hence the start at `at +
        // 4` and the 4 extra bytes.
        if (BigEndian32(file, chunk.body + chunk.length) !=
            crc32(0, &file[at + 4], 4 + chunk.length))
            return Failure("CRC mismatch in " + chunk.type);
        if (auto visited = visit(chunk); !visited) return visited;
        if (chunk.type == "IEND") return {};
        // A 13-byte IHDR at offset 8 puts the next chunk at 8 + 12 + 13 = 33.
        at += 12 + chunk.length;
    }
}

struct Header {
    int width = 0;
    int height = 0;
};

result::Result<void> ReadHeader(const std::vector<uint8_t>& file, const Chunk& chunk,
                                Header& header) {
    // Checked first, because the reads below go up to `body + 12`.
    if (chunk.length != 13) return Failure("IHDR length");
    const size_t body = chunk.body;
    header.width = static_cast<int>(BigEndian32(file, body));
    header.height = static_cast<int>(BigEndian32(file, body + 4));
    // In order: bit depth, colour type, compression, filter method, interlace. DecodeImageData
    // counts on this combination: three bytes a pixel, rows stored once from top to bottom.
    if (file[body + 8] != 8 || file[body + 9] != 2 || file[body + 10] != 0 ||
        file[body + 11] != 0 || file[body + 12] != 0)
        return Failure("only 8-bit RGB without interlace is supported");
    return {};
}

// Appends the half-open range [from, to) of the file. Data chunks are joined before inflating
// because one zlib stream may be split between them at any byte.
void Append(std::vector<uint8_t>& data, const std::vector<uint8_t>& file, size_t from, size_t to) {
    data.insert(data.end(), file.begin() + static_cast<long>(from),
                file.begin() + static_cast<long>(to));
}

// Inflates the image data of a `width` x `height` picture and undoes its row filters.
result::Result<imagefiles::RgbImage> DecodeImageData(const std::vector<uint8_t>& stream, int width,
                                                     int height) {
    const auto inflated = InflateZlib(stream);
    if (!inflated) return Failure(inflated.error());
    const size_t stride = static_cast<size_t>(width) * 3;
    // Each row has one filter byte before its pixels: a 2 x 3 picture must inflate to (6 + 1) * 3
    // = 21 bytes. The row pointers below rely on this exact size.
    if (inflated->size() != (stride + 1) * static_cast<size_t>(height))
        return Failure("image data has the wrong length");
    imagefiles::RgbImage picture(width, height);
    std::vector<uint8_t>& px = picture.pixels;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = &(*inflated)[static_cast<size_t>(y) * (stride + 1)];
        uint8_t* outRow = &px[static_cast<size_t>(y) * stride];
        // Filters refer to rows already decoded, so this points into the output, not into the
        // inflated data. The first row has none above it and counts it as zeros.
        const uint8_t* above = y > 0 ? outRow - stride : nullptr;
        for (size_t i = 0; i < stride; ++i) {
            // a is the same colour channel one pixel to the left, b the byte above, c the one
            // above and to the left; outside the picture they are 0.
            const int a = i >= 3 ? outRow[i - 3] : 0;
            const int b = above ? above[i] : 0;
            const int c = (above && i >= 3) ? above[i - 3] : 0;
            int predictor = 0;
            switch (row[0]) {
                case 0:
                    predictor = 0;
                    break;
                case 1:
                    predictor = a;
                    break;
                case 2:
                    predictor = b;
                    break;
                case 3:
                    predictor = (a + b) / 2;
                    break;
                case 4: {
                    // Picks the neighbour closest to a + b - c, ties going to a, then b. With a =
                    // 10, b = 20, c = 12: p = 18, the distances are 8, 2 and 6, so the predictor
                    // is b, 20.
                    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b),
                              pc = std::abs(p - c);
                    predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
                    break;
                }
                default:
                    return Failure("unknown row filter");
            }
            // The sum wraps modulo 256, as the filters require: 250 + 10 gives 4.
            outRow[i] = static_cast<uint8_t>(row[1 + i] + predictor);
        }
    }
    return picture;
}

// Needs 26 bytes from `body`; the caller checks the chunk's length before calling.
ApngFrameControl ReadFrameControl(const std::vector<uint8_t>& file, size_t body) {
    ApngFrameControl control;
    control.sequence = BigEndian32(file, body);
    control.width = BigEndian32(file, body + 4);
    control.height = BigEndian32(file, body + 8);
    control.x = BigEndian32(file, body + 12);
    control.y = BigEndian32(file, body + 16);
    control.delayNumerator = BigEndian16(file, body + 20);
    control.delayDenominator = BigEndian16(file, body + 22);
    control.dispose = file[body + 24];
    control.blend = file[body + 25];
    return control;
}

// What is wrong with a frame's control on a canvas of `header`'s size, if anything.
result::Result<void> CheckFrameControl(const ApngFrameControl& control, const Header& header,
                                       const std::string& frame) {
    if (control.width == 0 || control.height == 0)
        return Failure(frame + " has an empty rectangle");
    // Added in 64 bits, because x = 0xFFFFFFFF with width 2 would wrap to 1 in 32 bits and seem to
    // fit.
    if (uint64_t{control.x} + control.width > static_cast<uint64_t>(header.width) ||
        uint64_t{control.y} + control.height > static_cast<uint64_t>(header.height))
        return Failure(frame + "'s rectangle of " + std::to_string(control.width) + "x" +
                       std::to_string(control.height) + " at (" + std::to_string(control.x) + ", " +
                       std::to_string(control.y) + ") leaves the canvas");
    if (control.dispose > 2)
        return Failure(frame + " has the unknown dispose_op " + std::to_string(control.dispose));
    if (control.blend > 1)
        return Failure(frame + " has the unknown blend_op " + std::to_string(control.blend));
    // Only dispose_op 0 gets past here, and closeFrame depends on it: it leaves the canvas as
    // drawn for the next frame.
    if (control.dispose == 1) return Failure(frame + ": dispose_op BACKGROUND is not supported");
    if (control.dispose == 2) return Failure(frame + ": dispose_op PREVIOUS is not supported");
    return {};
}

// Takes a zero-based index and counts from 1 in messages. The open frame is not yet in
// `apng.frames`, so that vector's size is its index.
std::string FrameName(size_t index) { return "frame " + std::to_string(index + 1); }

}  // namespace

// Inflates exactly one complete stream, piece by piece; a stream cut short, an empty one and one
// with bytes left over are all failures.
result::Result<std::vector<uint8_t>> InflateZlib(const std::vector<uint8_t>& stream) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return Failure("zlib could not start");
    std::vector<uint8_t> bytes;
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    uint8_t piece[16384];
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = piece;
        z.avail_out = sizeof piece;
        status = inflate(&z, Z_NO_FLUSH);
        bytes.insert(bytes.end(), piece, piece + (sizeof piece - z.avail_out));
        // No progress with input left means the stream is cut short.
        if (status == Z_BUF_ERROR && z.avail_in == 0) break;
        if (status == Z_BUF_ERROR) status = Z_OK;
    }
    // An empty text means success, which takes both the stream's end and all input used up.
    const std::string error = status == Z_STREAM_END && z.avail_in != 0
                                  ? "bytes after the end of the zlib stream"
                              : status == Z_STREAM_END ? ""
                              : z.msg != nullptr       ? z.msg
                                                       : "zlib stream cut short";
    inflateEnd(&z);
    if (!error.empty()) return Failure(error);
    return bytes;
}

// Chunks other than IHDR and IDAT are passed over, so an animated file yields its default image. A
// file without IDAT fails in the inflating.
result::Result<imagefiles::RgbImage> ReadPng(const std::vector<uint8_t>& file) {
    Header header;
    std::vector<uint8_t> idat;
    const auto walked = WalkChunks(file, [&](const Chunk& chunk) -> result::Result<void> {
        if (chunk.type == "IHDR") return ReadHeader(file, chunk, header);
        if (chunk.type == "IDAT") Append(idat, file, chunk.body, chunk.body + chunk.length);
        return {};
    });
    if (!walked) return Failure(walked.error());
    return DecodeImageData(idat, header.width, header.height);
}

// One pass over the chunks: an fcTL closes the frame before it and opens the next, data chunks
// fill the open frame, and IEND closes the last. The frame count and the default image are checked
// after the walk.
result::Result<Apng> ReadApng(const std::vector<uint8_t>& file) {
    Apng apng;
    Header header;
    bool sawHeader = false;
    std::optional<uint32_t> frameCount;  // from acTL
    // fcTL and fdAT share one numbering: fcTL 0, IDAT, fcTL 1, fdAT 2, fdAT 3.
    uint32_t nextSequence = 0;
    std::vector<uint8_t> idat;
    bool sawFrameData = false;  // an fdAT chunk, after which no IDAT may come

    // The frame whose control has been read and whose data chunks are being gathered.
    struct OpenFrame {
        ApngFrameControl control;
        bool dataIsIdat = false;
        std::vector<uint8_t> data;
    };
    std::optional<OpenFrame> open;
    imagefiles::RgbImage canvas;

    const auto closeFrame = [&]() -> result::Result<void> {
        // Nothing is open at the first fcTL, which is no error.
        if (!open) return {};
        const std::string name = FrameName(apng.frames.size());
        const std::vector<uint8_t>& data = open->dataIsIdat ? idat : open->data;
        if (data.empty()) return Failure(name + " has no image data");
        const ApngFrameControl& c = open->control;
        const auto part =
            DecodeImageData(data, static_cast<int>(c.width), static_cast<int>(c.height));
        if (!part) return Failure(name + ": " + part.error());
        // SOURCE and OVER alike replace the rectangle: an RGB picture has no transparent pixels.
        const size_t rowBytes = static_cast<size_t>(c.width) * 3;
        for (uint32_t y = 0; y < c.height; ++y)
            std::copy_n(
                &part->pixels[part->Offset(0, static_cast<int>(y))], rowBytes,
                &canvas.pixels[canvas.Offset(static_cast<int>(c.x), static_cast<int>(c.y + y))]);
        // Stores a copy of the whole canvas, since later frames go on drawing on it. `c` refers
        // into `open`, so this must come before the reset.
        apng.frames.push_back({c, canvas});
        open.reset();  // dispose NONE: the canvas stays as the frame left it
        return {};
    };

    const auto checkSequence = [&](uint32_t sequence,
                                   const std::string& type) -> result::Result<void> {
        if (sequence != nextSequence)
            return Failure(type + " has the sequence number " + std::to_string(sequence) +
                           " where " + std::to_string(nextSequence) + " was due");
        ++nextSequence;
        return {};
    };

    const auto walked = WalkChunks(file, [&](const Chunk& chunk) -> result::Result<void> {
        const std::string& type = chunk.type;
        if (!sawHeader) {
            if (type != "IHDR") return Failure("the first chunk is " + type + ", not IHDR");
            sawHeader = true;
            auto read = ReadHeader(file, chunk, header);
            if (read) canvas = imagefiles::RgbImage(header.width, header.height);
            return read;
        }
        if (type == "acTL") {
            if (chunk.length != 8) return Failure("acTL length");
            if (frameCount) return Failure("a second acTL");
            if (!idat.empty()) return Failure("acTL after the image data");
            frameCount = BigEndian32(file, chunk.body);
            apng.plays = BigEndian32(file, chunk.body + 4);
            if (*frameCount == 0) return Failure("acTL counts 0 frames");
        } else if (type == "fcTL") {
            if (chunk.length != 26) return Failure("fcTL length");
            if (!frameCount) return Failure("fcTL before acTL");
            // Closed before the new control is read, so that the finished frame is counted and the
            // new one gets the next name.
            if (auto closed = closeFrame(); !closed) return closed;
            const ApngFrameControl control = ReadFrameControl(file, chunk.body);
            if (auto due = checkSequence(control.sequence, "fcTL"); !due) return due;
            const std::string name = FrameName(apng.frames.size());
            if (auto fits = CheckFrameControl(control, header, name); !fits) return fits;
            // The position decides the source: an fcTL before any image data animates the IDAT
            // picture, a later one takes its data from fdAT.
            open = OpenFrame{control, idat.empty(), {}};
            if (open->dataIsIdat) {
                if (control.x != 0 || control.y != 0 ||
                    control.width != static_cast<uint32_t>(header.width) ||
                    control.height != static_cast<uint32_t>(header.height))
                    return Failure(name +
                                   ", whose data is the IDAT picture, does not cover the canvas");
                apng.defaultImageIsFirstFrame = true;
            }
        } else if (type == "IDAT") {
            // IDAT with no frame open is allowed: the default image is then not part of the
            // animation.
            if (sawFrameData || (open && !open->dataIsIdat))
                return Failure("IDAT after the first frame");
            Append(idat, file, chunk.body, chunk.body + chunk.length);
        } else if (type == "fdAT") {
            if (chunk.length < 4) return Failure("fdAT length");
            if (auto due = checkSequence(BigEndian32(file, chunk.body), "fdAT"); !due) return due;
            if (!open) return Failure("fdAT without an fcTL before it");
            if (open->dataIsIdat)
                return Failure("fdAT in " + FrameName(apng.frames.size()) + ", whose data is IDAT");
            sawFrameData = true;
            // Skips the sequence number, which is not part of the zlib stream: an fdAT of 104
            // bytes adds 100.
            Append(open->data, file, chunk.body + 4, chunk.body + chunk.length);
        } else if (type == "IEND") {
            return closeFrame();
        }
        return {};
    });
    if (!walked) return Failure(walked.error());
    if (!frameCount) return Failure("no acTL: a still picture");
    if (frameCount != apng.frames.size())
        return Failure("acTL counts " + std::to_string(*frameCount) + " frames, the file holds " +
                       std::to_string(apng.frames.size()));
    // Decoded even if it was also the first frame, so a broken or absent IDAT picture fails the
    // file although the frames may be sound.
    auto defaultImage = DecodeImageData(idat, header.width, header.height);
    if (!defaultImage) return Failure(defaultImage.error());
    apng.defaultImage = std::move(*defaultImage);
    return apng;
}
