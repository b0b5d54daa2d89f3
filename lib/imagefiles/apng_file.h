// Animated PNG files (APNG), written frame by frame as they come: what a web browser plays, and
// what a viewer without animation shows as a still picture (the first frame).
//
// The file, chunk by chunk (each chunk: length, type, body, CRC-32; numbers big-endian):
//   signature, IHDR            as a still PNG file: 8-bit RGB, no interlace
//   acTL                       the animation: how many frames, how many plays
//   fcTL, IDAT                 the first frame: its control, then its image data as a still file's
//   fcTL, fdAT                 each further frame: its control, then its image data
//   IEND
//
//   acTL body  OFFSET  SIZE  FIELD
//                   0     4  number of frames
//                   4     4  number of plays (0: forever)
//   fcTL body       0     4  sequence number
//                   4     4  width of the frame's rectangle
//                   8     4  height
//                  12     4  x offset of the rectangle on the canvas
//                  16     4  y offset
//                  20     2  delay numerator: the frame shows for numerator / denominator seconds
//                  22     2  delay denominator (0 means 100)
//                  24     1  dispose op: 0 NONE leaves the canvas as the frame drew it
//                  25     1  blend op: 0 SOURCE replaces the rectangle's pixels
//   fdAT body       0     4  sequence number
//                   4        the zlib stream of the rectangle's filtered rows, as in IDAT
// Sequence numbers count the fcTL and fdAT chunks together, from 0, in file order.
//
// The first frame covers the canvas. Each further frame covers only the bounding box of the
// pixels that changed since the frame before, drawn with SOURCE over a canvas kept with NONE, so
// every frame shows exactly the picture given; a frame equal to the one before costs one pixel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "result/result.h"
#include "rgb_image.h"
#include "owner/unique_file.h"

namespace imagefiles {

// How long a frame shows: numerator / denominator seconds, 1/25 for 25 frames a second.
struct FrameDelay {
    uint16_t numerator = 1;
    uint16_t denominator = 25;
};

// Writes an animation to a file as its frames come, so that memory stays flat however long the
// playback: the writer keeps only the picture of the frame before. A call that fails says why in
// one line that names the file or the frame.
class ApngWriter {
public:
    ApngWriter() = default;
    // A file opened and never finished is removed: without its frame count it is no picture.
    ~ApngWriter();
    ApngWriter(const ApngWriter&) = delete;
    ApngWriter& operator=(const ApngWriter&) = delete;

    // Creates the file for frames of `width` x `height` that play forever, and writes its header.
    result::Result<void> Open(const std::string& path, int width, int height);

    // Writes the frame, which must have the size given to Open. A frame of another size is
    // refused and nothing is written: the animation goes on with the next good frame.
    result::Result<void> AddFrame(const RgbImage& picture, FrameDelay delay);

    // Ends the file and enters its frame count; the file is complete only after this. Without
    // any frame the file is removed, since an animation needs one.
    result::Result<void> Finish();

    uint32_t FrameCount() const { return frames_; }

private:
    // The file cannot be completed: removes it.
    result::Failure<std::string> Fail(const std::string& why);
    result::Result<void> Write(const std::vector<uint8_t>& bytes);

    std::string path_;
    owner::UniqueFile file_;  // open from Open until Finish or a failure
    RgbImage canvas_;         // the picture of the last frame written
    uint32_t frames_ = 0;
    uint32_t sequence_ = 0;  // the next fcTL or fdAT sequence number
};

}  // namespace imagefiles
