// A song's samples as the file holds them (after the system's decoder, for a compressed file), for
// the audio output: not the two 8-bit channels of the render record, but the song's own channels,
// resolution and rate. Calls nothing of the platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "audio.h"
#include "audio_stream.h"

namespace hostsim {

// A whole song's frames in memory.
struct SourcePcm {
    PcmFormat format;
    std::vector<uint8_t> frames;  // whole frames of `format`; empty: none kept

    size_t FrameCount() const {
        return format.FrameBytes() ? frames.size() / format.FrameBytes() : 0;
    }
};

// The render record's own copy as a song of two unsigned 8-bit channels: what plays where the
// song's own samples were not kept (the built-in test signal is made this way).
SourcePcm PcmOfAudio(const Audio& audio);

// Reads a song's frames in order, in pieces of any size.
class PcmReader {
public:
    explicit PcmReader(const SourcePcm& pcm) : pcm_(pcm) {}
    const PcmFormat& Format() const { return pcm_.format; }
    // Up to `frames` frames from where the last read ended; empty at the end.
    std::span<const uint8_t> Next(size_t frames);
    size_t FramesLeft() const { return pcm_.FrameCount() - at_; }
    // Reads go on from frame `frame` (from 0; at most the end).
    void Seek(size_t frame) { at_ = frame < pcm_.FrameCount() ? frame : pcm_.FrameCount(); }

private:
    const SourcePcm& pcm_;
    size_t at_ = 0;  // frames read
};

}  // namespace hostsim
