// Where playback is: the one place that the real-time loop asks. The loop sends each frame once
// the clock has reached it, so whatever the clock follows (an audio output's played position:
// sound_clock.h) is what the frames keep step with.
//
// The clock plays a stream of PCM: the songs of a playlist one after the other, the first sample
// of each right after the last of the one before, for as long as they share a rate and channels.
// It counts the stream's frames heard; the player knows where in the stream each song begins.
#pragma once

#include <cstdint>
#include <span>

#include "tools/hostsim/songs/audio_stream.h"

namespace hostsim {

class PlaybackClock {
public:
    virtual ~PlaybackClock() = default;
    // A new stream of PCM `format` starts, playing once there is sound enough to play (or the
    // stream is finished); what the stream before it still held is not heard.
    virtual void Start(const PcmFormat& format) = 0;
    // Whether frames of `format` can go on the stream after those handed over: the same rate and
    // channels as the stream's (samples of another kind or size are converted to the stream's).
    virtual bool Continues(const PcmFormat& format) const = 0;
    // The stream's next frames, of `format` (one that Continues), in order, as they are read:
    // ahead of the position by Lead(). A clock that plays nothing lets them go.
    virtual void Play(const PcmFormat& format, std::span<const uint8_t> pcm) {
        (void)format;
        (void)pcm;
    }
    // No frame follows those handed over: they play, however few, to their last.
    virtual void Finish() {}
    // The volume of what is played from now on, from 0 (silent, but the clock runs on) to 1 (the
    // samples as they are). A clock that plays nothing lets it go.
    virtual void SetVolume(double gain) { (void)gain; }
    // Seconds of PCM that the clock wants handed over ahead of its position.
    virtual double Lead() const { return 0; }
    // Frames of the stream heard so far; it stands still while paused.
    virtual uint64_t Heard() = 0;
    // The sample rate of the stream, which Heard() counts in.
    virtual uint32_t SampleRate() const = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    // The stream is over (it ended, or the user skipped or closed); Heard() no longer moves.
    virtual void Stop() = 0;
};

}  // namespace hostsim
