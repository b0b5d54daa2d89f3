// The WAV parser: turns the bytes of a RIFF "WAVE" file into the host's audio, reading them in
// order from a byte source (a file, a pipe, memory) a block at a time, so that a song of any
// length is played in the same memory. It calls nothing of the platform, so that it runs the same
// under a fuzzer on Linux.
//
// What it plays
//   format tag 1 (integer PCM)   8 (unsigned), 16, 24 or 32 bits per sample
//   format tag 3 (IEEE float)    32 or 64 bits per sample
//   tag 0xFFFE (extensible)      either of those as its sub-format; the channel mask places the
//                                channels, and samples are read at their container size
//   1 to 8 channels, 1000 to 384000 samples a second (8 to 192 kHz and more).
//
// The file, byte order little-endian throughout:
//   OFFSET  SIZE  DESCRIPTION
//   0       4     "RIFF"
//   4       4     bytes that follow; 0 or 0xFFFFFFFF (left by streaming writers): up to the
//                 file's end
//   8       4     "WAVE"
//   12      ...   chunks: a 4-byte tag, a 4-byte size, the body, a pad byte when the size is odd
// The "fmt " chunk comes before the "data" chunk; all other chunks (LIST, fact, cue , ...) are
// skipped, and so are the bytes after the samples, which are never read. A "data" size of
// 0xFFFFFFFF, or of 0 in a file whose RIFF size is 0 or 0xFFFFFFFF, means "up to the end of the
// form", and a partial sample frame at that end is dropped. A "data" size of 0x7FFFF000, which
// other streaming writers leave, is not a length either: the samples run up to it or to the end
// of the form, whichever comes first. Of these the length is not known before the end in a pipe,
// and no end is a cut.
//
// A file cut short (a download that stopped, a recording still being written) plays the whole
// frames it holds, with one warning: given when it is opened where the file's size shows that its
// samples run past its end, or as soon as they stop early where the size is not known (a pipe).
// A cut before the first sample frame is refused (the header's RIFF size, where it shows the cut,
// names it), and so is a "data" chunk that runs past the end of its RIFF form while the file goes
// on: the sizes contradict each other. Of a pipe it is not known whether the file goes on: there
// the form's end is taken for the file's. A form that lacks only the pad byte of its last chunk is
// whole.
//
// The "fmt " chunk:
//   OFFSET  SIZE  DESCRIPTION
//   0       2     format tag
//   2       2     channels
//   4       4     samples a second
//   8       4     bytes a second (not used)
//   12      2     block align: bytes of one frame, channels x bits / 8
//   14      2     bits per sample (the container size for the extensible form)
//   16      2     extension size: at least 22 for the extensible form        (extensible only:)
//   18      2     valid bits of each sample, at most the container size; 0 means all of them
//   20      4     channel mask: one bit a speaker position, channels in bit order
//   24      16    sub-format GUID: its first two bytes are the format tag (1 or 3)
//
// The samples are converted and mixed down to the host's two channels by the rules in
// pcm_mixdown.h, the channel mask of the extensible form placing the channels.
//
// Anything else is refused with one line that says what is wrong; nothing is guessed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "audio.h"
#include "audio_stream.h"
#include "pcm_ahead.h"
#include "pcm_mixdown.h"
#include "result/result.h"

namespace hostsim {

struct WavFormat {
    uint16_t formatTag = 0;  // as stored: 1, 3 or 0xFFFE
    SampleKind kind = SampleKind::Integer;
    uint16_t channels = 0;
    uint16_t bitsPerSample = 0;  // bits each sample takes in the file
    // Meaningful bits of each sample: bitsPerSample unless the extensible form says fewer.
    uint16_t validBits = 0;
    uint32_t sampleRate = 0;
    uint32_t channelMask = 0;  // speaker positions of the extensible form; 0: none given

    PcmLayout Layout() const { return {kind, channels, bitsPerSample, channelMask}; }
};

// Where the parser takes its bytes from, in order.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Fills `into` from the next bytes and answers how many it took: fewer only at the end. A
    // failure is one line ("cannot be read").
    virtual result::Result<size_t> Read(std::span<uint8_t> into) = 0;
    // Passes over the next `count` bytes; answers how many there were, fewer only at the end.
    virtual result::Result<uint64_t> Skip(uint64_t count);
    // Goes to byte `offset` from the start, where the source can (a file on disk, memory); a pipe
    // cannot, and says so in one line.
    virtual result::Result<void> Seek(uint64_t offset);
    // The bytes the source holds in all, where that is known before its end (a file on disk, a
    // block of memory); none for a pipe.
    virtual std::optional<uint64_t> Size() const = 0;
    // The bytes that Read gives now without waiting: of a pipe those that have come, AllReady
    // once it has ended; AllReady for a file or memory, whose reads never wait for a writer.
    virtual size_t Ready() const { return AllReady; }
};

// The bytes of a span, which must outlive the source.
class SpanSource final : public ByteSource {
public:
    explicit SpanSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    result::Result<size_t> Read(std::span<uint8_t> into) override;
    result::Result<uint64_t> Skip(uint64_t count) override;
    result::Result<void> Seek(uint64_t offset) override;
    std::optional<uint64_t> Size() const override { return bytes_.size(); }

private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

// A WAV file being played: its chunks have been read up to the samples, which are read as they
// are asked for.
class WavStream final : public AudioStream {
public:
    // Reads `source` up to its first sample frame, or says in one line what is wrong with it.
    static result::Result<std::unique_ptr<WavStream>> Open(std::unique_ptr<ByteSource> source);

    const WavFormat& FileFormat() const { return format_; }

    const PcmFormat& Format() const override { return pcm_; }
    const std::string& Description() const override { return description_; }
    StreamLength Length() const override { return length_; }
    result::Result<size_t> Read(size_t maxFrames, AudioBlock& block) override;
    // By the byte offset of the frame in the "data" chunk, where the source can seek.
    result::Result<void> Seek(uint64_t frame) override;
    size_t FramesReady() const override;
    std::string TakeWarning() override { return std::exchange(warning_, {}); }

private:
    WavStream() = default;
    // Reads up to `count` bytes of samples onto the end of `into`; fewer at their end.
    result::Result<size_t> ReadSamples(size_t count, std::vector<uint8_t>& into);

    std::unique_ptr<ByteSource> source_;
    WavFormat format_;
    PcmFormat pcm_;
    std::string description_;
    StreamLength length_;
    std::optional<uint64_t> dataLeft_;  // bytes of samples still to come; none: to the end
    std::optional<uint64_t> dataSize_;  // bytes of samples in all, as far as the file holds them
    uint64_t dataStart_ = 0;            // the byte offset of the first sample frame in the file
    uint64_t dataCounted_ = 0;          // the "data" chunk's size, when it gives one
    uint64_t dataRead_ = 0;             // bytes of samples read so far
    PcmAhead ahead_;
    bool cutKnown_ = false;  // the cut has been found (and warned of) already
    bool ended_ = false;
    std::string warning_;
};

// "6 channels (mixed down to two) of 24-bit integer PCM at 48000 Hz", for the user.
std::string DescribeWavFormat(const WavFormat& format);

}  // namespace hostsim
