// Where playback of the current song is: the one place that the real-time loop asks. The loop
// sends each frame once the clock has reached it, so whatever the clock follows (the wall clock
// here, or an audio output's played position) is what the frames keep step with.
#pragma once

#include <windows.h>

#include "pcm_source.h"

namespace hostsim {

class PlaybackClock {
public:
    virtual ~PlaybackClock() = default;
    // The current song starts from its beginning, playing; a clock that plays it aloud plays
    // `song`, which stays until Stop.
    virtual void Start(const SourcePcm& song) = 0;
    // Seconds of the current song played so far; it stands still while paused.
    virtual double Position() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    // The song is over (it ended, or the user skipped or closed); Position() no longer moves.
    virtual void Stop() = 0;
};

// Follows the processor's performance counter: what plays in real time with no sound.
class WallClock final : public PlaybackClock {
public:
    void Start(const SourcePcm& song) override;
    double Position() override;
    void Pause() override;
    void Resume() override;
    void Stop() override;

private:
    LONGLONG Now() const;

    LONGLONG frequency_ = 1;
    LONGLONG start_ = 0;      // when the song began, less the time spent paused
    LONGLONG stoppedAt_ = 0;  // when it was paused or stopped
    bool running_ = false;
};

}  // namespace hostsim
