// The fuzz target: the WAV parser on any bytes, read whole from memory (DecodeWav) and as hostsim
// plays a pipe, a block at a time from a source that gives no size and short reads. Besides the
// sanitizers' own checks it holds the parser to its promises: a file is either played, with two
// channels of the same non-zero length at a rate it accepts, or refused with one printable line;
// each block carries whole frames of the file's own PCM beside their render samples.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "tools/hostsim/songs/tests/whole_song.h"
#include "tools/hostsim/songs/wav_reader.h"

namespace {

using hostsim::Audio;
using hostsim::AudioBlock;
using hostsim::ByteSource;
using hostsim::DescribeWavFormat;
using hostsim::WavFormat;
using hostsim::WavStream;
using hostsim_test::DecodeWav;

void Require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "wav_reader_fuzz: broken promise: %s\n", what);
    std::abort();
}

void RequireOneLine(const std::string& text, const char* what) {
    for (const char c : text) Require(c >= 0x20 && c < 0x7F, what);
}

// Bytes as a pipe gives them: no size, and reads of a few bytes each.
class PipeSource final : public ByteSource {
public:
    PipeSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    result::Result<size_t> Read(std::span<uint8_t> into) override {
        const size_t count = std::min({into.size(), size_t{7}, size_ - at_});
        if (count) std::memcpy(into.data(), data_ + at_, count);
        at_ += count;
        return count;
    }
    std::optional<uint64_t> Size() const override { return std::nullopt; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

void CheckWhole(const uint8_t* data, size_t size) {
    const auto result = DecodeWav(std::span<const uint8_t>(data, size));
    if (result) {
        const Audio& audio = result->audio;
        const WavFormat& format = result->format;
        Require(audio.channel[0].size() == audio.channel[1].size(),
                "the two channels differ in length");
        Require(audio.SampleCount() > 0, "a played file has no samples");
        Require(format.channels >= 1 && format.channels <= 8,
                "a played file has 0 or more than 8 channels");
        Require(audio.SampleCount() <= size / (format.channels * format.bitsPerSample / 8u),
                "more sample frames than the file has bytes for");
        Require(audio.sampleRate == format.sampleRate && audio.sampleRate >= 1000 &&
                    audio.sampleRate <= 384000,
                "a played file has a rate outside 1000 to 384000 Hz");
        Require(!DescribeWavFormat(format).empty(), "a played file has no description");
        RequireOneLine(result->warning, "the warning is not one line of printable text");
    } else {
        Require(!result.error().empty(), "a refused file has no reason");
        RequireOneLine(result.error(), "the reason is not one line of printable text");
    }
}

void CheckPipe(const uint8_t* data, size_t size) {
    auto opened = WavStream::Open(std::make_unique<PipeSource>(data, size));
    if (!opened) {
        Require(!opened.error().empty(), "a refused pipe has no reason");
        RequireOneLine(opened.error(), "the reason is not one line of printable text");
        return;
    }
    WavStream& stream = **opened;
    const size_t frameBytes = stream.Format().FrameBytes();
    Require(frameBytes > 0, "a played pipe has frames of no bytes");
    AudioBlock block;
    size_t frames = 0, warnings = 0;
    // Block sizes that vary with the input, from 1 frame up.
    size_t ask = 1 + (size % 700);
    for (;;) {
        if (!stream.TakeWarning().empty()) ++warnings;
        const auto read = stream.Read(ask, block);
        if (!read) {
            RequireOneLine(read.error(), "the reason is not one line of printable text");
            break;
        }
        Require(*read <= ask, "a block longer than asked for");
        Require(block.pcm.size() == *read * frameBytes, "a block of other than whole frames");
        Require(block.render.channel[0].size() == *read && block.render.channel[1].size() == *read,
                "render samples of another count than the block's frames");
        if (*read == 0) break;
        frames += *read;
        ask = ask * 3 % 1021 + 1;
    }
    if (!stream.TakeWarning().empty()) ++warnings;
    Require(warnings <= 1, "more than one warning");
    Require(frames > 0, "a played pipe has no samples");
    Require(frames <= size / frameBytes, "more sample frames than the pipe had bytes for");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckWhole(data, size);
    CheckPipe(data, size);
    return 0;
}
