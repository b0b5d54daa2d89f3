// Where playback of the current song is: the one place that the real-time loop asks. The loop
// sends each frame once the clock has reached it, so whatever the clock follows (an audio
// output's played position: sound_clock.h) is what the frames keep step with.
#pragma once

#include <cstdint>
#include <span>

#include "tools/hostsim/songs/audio_stream.h"

namespace hostsim {

class PlaybackClock {
public:
    virtual ~PlaybackClock() = default;
    // The current song, of PCM `format`, starts from its beginning, playing.
    virtual void Start(const PcmFormat& format) = 0;
    // The song's next frames of PCM, in order, as they are read: ahead of the position by at
    // least Lead(). A clock that plays nothing lets them go.
    virtual void Play(std::span<const uint8_t> pcm) { (void)pcm; }
    // The volume of what is played from now on, from 0 (silent, but the clock runs on) to 1 (the
    // samples as they are). A clock that plays nothing lets it go.
    virtual void SetVolume(double gain) { (void)gain; }
    // Seconds of PCM that the clock wants handed over ahead of its position.
    virtual double Lead() const { return 0; }
    // Seconds of the current song played so far; it stands still while paused.
    virtual double Position() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    // The song is over (it ended, or the user skipped or closed); Position() no longer moves.
    virtual void Stop() = 0;
};

}  // namespace hostsim
