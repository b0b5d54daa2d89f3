// The real-time player's clock: it plays the song aloud and answers where playback is by the
// frames the audio output reports as heard, so that a frame sent when the clock reaches it
// carries the samples being heard as it is painted. Muted, or with no output to be had, the
// output is the performance counter's clock, which counts frames the same way; the first time no
// output can be had it says so in one line. An output lost while playing (a sound server that
// went away) is replaced by the clock at the place reached, with one line.
#pragma once

#include <memory>
#include <string>

#include "audio_output.h"
#include "pcm_source.h"
#include "playback_clock.h"

namespace hostsim {

class SoundClock final : public PlaybackClock {
public:
    // `mute`: never a device. `trace`: the line about no output is followed by why.
    SoundClock(bool mute, bool trace) : mute_(mute), trace_(trace) {}

    void Start(const SourcePcm& song) override;
    double Position() override;
    void Pause() override;
    void Resume() override;
    void Stop() override;

    // Tops the output up from the song, then answers the frames of it heard so far.
    uint64_t PlayedFrames();

private:
    void Feed();
    void FallBackToClock(const std::string& why);

    bool mute_;
    bool trace_;
    bool toldNoOutput_ = false;
    std::unique_ptr<PcmReader> reader_;  // the song playing; none before Start
    uint64_t total_ = 0;                 // its frames
    std::unique_ptr<AudioOutput> output_;
    uint64_t base_ = 0;   // frames heard before the current output took over
    uint64_t heard_ = 0;  // the last answer
    bool paused_ = false;
};

}  // namespace hostsim
