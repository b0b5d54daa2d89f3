// The real-time player's clock: it plays the songs aloud and answers where playback is by the
// frames the audio output reports as heard, so that a frame sent when the clock reaches it
// carries the samples being heard as it is painted. Muted, or with no output to be had, the
// output is the performance counter's clock, which counts frames the same way; the first time no
// output can be had it says so in a warning. An output lost while playing (a sound server that
// went away) is replaced by the clock at the place reached, with a warning.
//
// One output plays a stream for as long as the songs share its rate and channels, each song's
// frames written right after the last of the one before, so that nothing is heard between them.
// The output begins to play once it has a fifth of a second to play, or all there is: a pipe that
// sends the song at its own speed starts it with that much in hand, not with its first frames
// alone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio_output.h"
#include "playback_clock.h"
#include "warning_sink.h"

namespace hostsim {

class SoundClock final : public PlaybackClock {
public:
    // `choice`: the outputs that may play. `trace`: the warning about no output is followed by
    // one that says why. `warn` hears the warnings.
    SoundClock(OutputChoice choice, bool trace, WarningSink warn)
        : choice_(choice), trace_(trace), warn_(std::move(warn)) {}

    void Start(const PcmFormat& format) override;
    bool Continues(const PcmFormat& format) const override;
    void Play(const PcmFormat& format, std::span<const uint8_t> pcm) override;
    void Finish() override;
    double Lead() const override;
    // Tops the output up from the frames handed over, then answers the frames heard so far.
    uint64_t Heard() override;
    uint32_t SampleRate() const override { return format_.sampleRate; }
    void Pause() override;
    void Resume() override;
    void Stop() override;
    // Applied to the frames as they are written to the output: heard once the output has played
    // what it holds already (at most its buffer, half a second).
    void SetVolume(double gain) override { gain_ = gain; }

private:
    void Feed();
    void FallBackToClock(const std::string& why);

    OutputChoice choice_;
    bool trace_;
    WarningSink warn_;
    bool toldNoOutput_ = false;
    PcmFormat format_;
    std::unique_ptr<AudioOutput> output_;  // none before Start and after Stop
    std::vector<uint8_t> waiting_;         // frames handed over, not yet written: from `taken_`
    size_t taken_ = 0;
    bool playing_ = false;   // the output has had frames: it had enough, or all there is
    bool finished_ = false;  // no frame follows those handed over
    uint64_t written_ = 0;   // frames written to the outputs of this stream
    uint64_t base_ = 0;      // frames heard before the current output took over
    uint64_t heard_ = 0;     // the last answer
    bool paused_ = false;
    int64_t askedAt_ = 0;        // when the output was last asked; 0: ask it next time
    int64_t askAgainTicks_ = 0;  // how long an answer stands: half a millisecond

    double gain_ = 1;              // the volume
    std::vector<uint8_t> scaled_;  // the piece being written, at the volume
};

}  // namespace hostsim
