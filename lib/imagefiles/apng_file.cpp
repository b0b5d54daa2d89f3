#include "apng_file.h"

#include <zlib.h>

#include <cstring>
#include <optional>

#include "png_chunks.h"
#include "win32/utf8.h"

namespace imagefiles {

namespace {

using png_chunks::PixelRect;
using png_chunks::PutBigEndian16;
using png_chunks::PutBigEndian32;
using result::Failure;

// Where acTL starts: after the signature (8 bytes) and the IHDR chunk (12 + 13).
constexpr long AnimationControlAt = 8 + 12 + 13;

constexpr uint8_t DisposeNone = 0;
constexpr uint8_t BlendSource = 0;

std::vector<uint8_t> AnimationControl(uint32_t frames) {
    std::vector<uint8_t> body;
    PutBigEndian32(body, frames);
    PutBigEndian32(body, 0);  // plays forever
    return body;
}

std::vector<uint8_t> FrameControl(uint32_t sequence, PixelRect area, FrameDelay delay) {
    std::vector<uint8_t> body;
    PutBigEndian32(body, sequence);
    PutBigEndian32(body, static_cast<uint32_t>(area.width));
    PutBigEndian32(body, static_cast<uint32_t>(area.height));
    PutBigEndian32(body, static_cast<uint32_t>(area.x));
    PutBigEndian32(body, static_cast<uint32_t>(area.y));
    PutBigEndian16(body, delay.numerator);
    PutBigEndian16(body, delay.denominator);
    body.push_back(DisposeNone);
    body.push_back(BlendSource);
    return body;
}

// The index of the first byte in which a[0, size) and b[0, size) differ; `size` when none does.
size_t FirstDifference(const uint8_t* a, const uint8_t* b, size_t size) {
    size_t i = 0;
    while (i < size && a[i] == b[i]) ++i;
    return i;
}

// The smallest rectangle that holds every pixel in which `now` differs from `before` (two
// pictures of one size); nothing when they are equal.
std::optional<PixelRect> ChangedArea(const RgbImage& before, const RgbImage& now) {
    const size_t stride = static_cast<size_t>(now.width) * 3;
    const auto rowDiffers = [&](int y) {
        return std::memcmp(&before.pixels[before.Offset(0, y)], &now.pixels[now.Offset(0, y)],
                           stride) != 0;
    };
    int top = 0;
    while (top < now.height && !rowDiffers(top)) ++top;
    if (top == now.height) return std::nullopt;
    int bottom = now.height - 1;
    while (!rowDiffers(bottom)) --bottom;

    // Each row between only needs looking at outside the columns already known to change.
    int left = now.width, right = -1;
    for (int y = top; y <= bottom; ++y) {
        const uint8_t* a = &before.pixels[before.Offset(0, y)];
        const uint8_t* b = &now.pixels[now.Offset(0, y)];
        const size_t leftBytes = static_cast<size_t>(left) * 3;
        const size_t first = FirstDifference(a, b, leftBytes);
        if (first < leftBytes) left = static_cast<int>(first / 3);
        const auto samePixel = [&](int x) {
            return std::memcmp(a + now.Offset(x, 0), b + now.Offset(x, 0), 3) == 0;
        };
        int x = now.width - 1;
        while (x > right && samePixel(x)) --x;
        right = x > right ? x : right;
    }
    return PixelRect{left, top, right - left + 1, bottom - top + 1};
}

std::string SizeText(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

ApngWriter::~ApngWriter() {
    if (file_) {
        file_.reset();
        DeleteFileW(win32::Wide(path_).c_str());
    }
}

// The frame count goes into acTL, ahead of every frame, and is known only when the playback ends.
// The header is therefore written with a count of 0, which no reader takes for an animation, and
// Finish rewrites that one chunk in place, count and CRC together, once IEND is written. Keeping
// the compressed frames in memory to write the whole file at the end would be as correct, but
// memory would grow with the playback to the whole file's size. The rewrite needs a seekable file,
// which a file we create ourselves is; a failed seek is reported like a failed write, and a file
// never finished is removed rather than left behind with its count of 0.
result::Result<void> ApngWriter::Open(const std::string& path, int width, int height) {
    if (file_)
        return Failure("cannot open " + path + ": the animation " + path_ + " is still open");
    frames_ = 0;
    sequence_ = 0;
    if (width <= 0 || height <= 0)
        return Failure("cannot make an animation of " + SizeText(width, height) +
                       " pixels: it needs at least 1x1");
    path_ = path;
    file_.reset(win32::OpenFile(path, "wb"));
    if (!file_) return Failure("cannot create " + path);
    canvas_ = RgbImage(width, height);
    std::vector<uint8_t> head = png_chunks::SignatureAndHeader(width, height);
    png_chunks::PutChunk(head, "acTL", AnimationControl(0));
    return Write(head);
}

result::Result<void> ApngWriter::AddFrame(const RgbImage& picture, FrameDelay delay) {
    if (!file_) return Failure("no animation is open to add a frame to");
    const std::string frameName = "frame " + std::to_string(frames_ + 1) + " of " + path_;
    if (picture.width != canvas_.width || picture.height != canvas_.height)
        return Failure(frameName + " is " + SizeText(picture.width, picture.height) +
                       ", the animation " + SizeText(canvas_.width, canvas_.height));
    if (picture.pixels.size() != canvas_.pixels.size())
        return Failure(frameName + " holds " + std::to_string(picture.pixels.size()) +
                       " bytes of pixels, not the " + std::to_string(canvas_.pixels.size()) +
                       " that its size needs");

    PixelRect area{0, 0, picture.width, picture.height};
    if (frames_ > 0) {
        // A frame equal to the one before still needs a rectangle: its first pixel, unchanged.
        area = ChangedArea(canvas_, picture).value_or(PixelRect{0, 0, 1, 1});
    }
    std::vector<uint8_t> chunks;
    png_chunks::PutChunk(chunks, "fcTL", FrameControl(sequence_++, area, delay));
    // At zlib's default level, not its best: frames come while the playback runs, 40 ms apart at
    // 25 a second. On 240 x 150 frames of smooth ramps changing everywhere the best level took
    // 24 ms a frame, the default 3.4 ms for a quarter more bytes; on a playback's solid rectangles
    // 1.7 and 0.8 ms (bench/apng_bench.cpp, under Wine).
    const std::vector<uint8_t> rows =
        png_chunks::CompressedRows(picture, area, Z_DEFAULT_COMPRESSION);
    if (frames_ == 0) {
        png_chunks::PutChunk(chunks, "IDAT", rows);
    } else {
        std::vector<uint8_t> body;
        body.reserve(4 + rows.size());
        PutBigEndian32(body, sequence_++);
        body.insert(body.end(), rows.begin(), rows.end());
        png_chunks::PutChunk(chunks, "fdAT", body);
    }
    if (auto written = Write(chunks); !written) return written;
    canvas_.pixels = picture.pixels;
    ++frames_;
    return {};
}

result::Result<void> ApngWriter::Finish() {
    if (!file_) return Failure("no animation is open to finish");
    if (frames_ == 0) return Fail("no frame was added to " + path_ + ": an animation needs one");
    std::vector<uint8_t> end;
    png_chunks::PutChunk(end, "IEND", {});
    if (auto written = Write(end); !written) return written;
    std::vector<uint8_t> control;
    png_chunks::PutChunk(control, "acTL", AnimationControl(frames_));
    if (std::fseek(file_.get(), AnimationControlAt, SEEK_SET) != 0)
        return Fail("cannot write " + path_);
    if (auto written = Write(control); !written) return written;
    if (!owner::CloseWritten(file_)) {
        DeleteFileW(win32::Wide(path_).c_str());
        return Failure("cannot write " + path_);
    }
    return {};
}

result::Failure<std::string> ApngWriter::Fail(const std::string& why) {
    file_.reset();
    DeleteFileW(win32::Wide(path_).c_str());
    return result::Failure(why);
}

result::Result<void> ApngWriter::Write(const std::vector<uint8_t>& bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) == bytes.size()) return {};
    return Fail("cannot write " + path_);
}

}  // namespace imagefiles
