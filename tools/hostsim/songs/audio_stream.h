// A song as hostsim plays it: read a block at a time while it plays, so that what it holds does
// not grow with the song's length. Every source gives the same two things for each block: the
// frames in the source's own PCM (for the sound device, at the file's own resolution) and the
// same frames as the render record's two 8-bit channels (audio.h, by the rules of
// pcm_mixdown.h). Calls nothing of the platform; the streams that read files and pipes are made
// by OpenAudioFile (audio_file.h).
//
//   auto opened = OpenAudioFile(path);            // a file, a pipe, a FIFO, or "-"
//   if (!opened) return Report(opened.error());
//   AudioStream& song = **opened;
//   AudioBlock block;
//   for (;;) {
//       const auto read = song.Read(4096, block);  // the next frames, or why there are none
//       if (!read) return Report(read.error());    // the song cannot go on
//       if (*read == 0) break;                     // its end
//       Play(block.pcm, block.render);
//   }
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio.h"
#include "pcm_mixdown.h"
#include "result/result.h"

namespace hostsim {

// Interleaved little-endian frames: `channels` samples of `bitsPerSample` bits each.
struct PcmFormat {
    SampleKind kind = SampleKind::Integer;
    uint16_t channels = 0;
    uint16_t bitsPerSample = 0;  // integer 8 (unsigned), 16, 24 or 32; float 32 or 64
    uint32_t sampleRate = 0;
    uint32_t channelMask = 0;  // speaker positions; 0: the usual layout for the count

    size_t FrameBytes() const { return size_t{channels} * (bitsPerSample / 8u); }
    PcmLayout Layout() const { return {kind, channels, bitsPerSample, channelMask}; }
};

// As many as are asked for: what FramesReady() answers where a read never waits.
inline constexpr size_t AllReady = ~size_t{0};

// What is known of a song's length before it has been read to its end.
struct StreamLength {
    enum class Kind : uint8_t {
        Unknown,    // a pipe, or a WAV file whose writer left no size
        Estimated,  // from the container's duration (the system's decoder), or the data size a
                    // WAV file in a pipe gives, which a cut may leave it short of
        Exact,      // counted from the file's sizes, and the frames are there
    };
    Kind kind = Kind::Unknown;
    uint64_t frames = 0;  // 0 where unknown

    bool IsExact() const { return kind == Kind::Exact; }
};

// One block of a stream: the same frames twice.
struct AudioBlock {
    std::vector<uint8_t> pcm;  // whole frames of the stream's PcmFormat
    Audio render;              // the same frames as the render record's channels, at the same rate

    size_t Frames() const { return render.SampleCount(); }
    void Clear() {
        pcm.clear();
        render.channel[0].clear();
        render.channel[1].clear();
    }
};

class AudioStream {
public:
    AudioStream() = default;
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;
    virtual ~AudioStream() = default;

    // The PCM that Read gives; the same for the whole stream.
    virtual const PcmFormat& Format() const = 0;
    // What the "audio:" line says of the source: "2 channels of 16-bit integer PCM at 44100 Hz".
    virtual const std::string& Description() const = 0;
    virtual StreamLength Length() const = 0;

    // Replaces what `block` holds with the next frames, at most `maxFrames` (at least 1), and
    // answers how many they are: fewer than asked only at the end, 0 once the song has ended (and
    // for every call after). A failure is one line saying why the song cannot go on; the frames
    // read before it were good.
    virtual result::Result<size_t> Read(size_t maxFrames, AudioBlock& block) = 0;
    // How many frames Read gives now without waiting for a pipe's writer: those that have come,
    // AllReady for a file (whose reads do not wait on anyone) and once the stream has ended.
    virtual size_t FramesReady() const { return AllReady; }

    // Goes to sample frame `frame` of the song (counted from its start), so that the next Read
    // gives the frames from there; a place past the end gives none. A failure is one line saying
    // why the stream cannot go there (a pipe plays only in order); it reads on from where it was.
    virtual result::Result<void> Seek(uint64_t frame);

    // A line for the user about the song that is not a reason to stop ("the file is cut short:
    // ..."), given once: empty when there is none, or none new. Worth asking after opening and
    // after each Read.
    virtual std::string TakeWarning() { return {}; }
};

using AudioStreamPointer = std::unique_ptr<AudioStream>;

// A stream over audio held whole in memory, its PCM the render channels themselves (two channels
// of 8-bit integer PCM): for the built-in test signal and audio made in a test.
AudioStreamPointer MakeMemoryStream(Audio audio, std::string description);

// `stream` with its exact length: itself where it knows it, else a stream over all its blocks,
// read into memory first (for what must know the frame count before the first frame: chosen
// frames, an animation). A failure to read, or a song too long to hold, is one line.
result::Result<AudioStreamPointer> WithExactLength(AudioStreamPointer stream);

}  // namespace hostsim
