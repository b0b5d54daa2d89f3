// A song as the player sends it: its stream read a block at a time, a little ahead of the frames,
// its render samples kept only until their frame has gone out. Each block's PCM goes to whoever
// plays it (the clock of playback.h) as it is read, so that the sound can run ahead of the
// pictures by what its device buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "audio_stream.h"
#include "plugin/host_interface.h"
#include "result/result.h"

namespace hostsim {

class SongFrames {
public:
    // Takes `stream`'s blocks; `warn` hears each of its warnings, one line each.
    SongFrames(AudioStreamPointer stream, std::function<void(const std::string&)> warn);

    const PcmFormat& Format() const { return stream_->Format(); }
    uint32_t SampleRate() const { return stream_->Format().sampleRate; }

    // Reads until `samples` sample frames of the song have been read (counted from its start)
    // and a whole frame waits beyond the one last taken, or the song has ended; each block's PCM
    // goes to `played`. Of a pipe it reads no more than has come, and waits for nothing. A failure
    // is one line; the song ends there.
    result::Result<void> ReadAhead(uint64_t samples,
                                   const std::function<void(std::span<const uint8_t>)>& played);

    // Whether a frame waits (ReadAhead first): a whole one, or the last of the song, shorter.
    // Once none does and the stream has ended, the song is over; while none does and it has not,
    // the song waits for its pipe.
    bool HasFrame() const;
    bool Ended() const { return ended_; }
    // Sample frames read so far, from the song's start.
    uint64_t SamplesRead() const { return framesRead_; }
    // The next frame into `record`, the last one filled up with silence (128).
    void TakeFrame(RenderData& record);

    // Goes to sample frame `frame` of the song: the frames read ahead are dropped, and the next
    // ReadAhead reads from there. A failure is one line saying why the stream cannot (a pipe);
    // the song then goes on from where it was.
    result::Result<void> Seek(uint64_t frame);

    // Frames of the song: as many as are known so far, or as its length says.
    size_t FrameCount() const;
    // Seconds of the song: what its length says, or what has been read once it has ended; 0
    // while neither is known.
    double Seconds() const;
    // Sample frames of the song, as Seconds() knows them.
    uint64_t SampleFrames() const;
    // Whether FrameCount() and Seconds() are known before the end.
    bool LengthKnown() const;

private:
    AudioStreamPointer stream_;
    std::function<void(const std::string&)> warn_;
    AudioBlock block_;
    std::deque<uint8_t> channel_[2];  // samples read, not yet sent
    uint64_t framesRead_ = 0;         // sample frames of the stream, counted from its start
    bool ended_ = false;
    std::optional<uint64_t> endFrames_;  // where the stream ended, once it has
};

}  // namespace hostsim
