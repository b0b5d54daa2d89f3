// The real-time player's clock when a song plays aloud: it keeps the audio output fed with the
// song's own frames and answers where playback is by the frames the output reports as heard, so
// that a frame sent when the clock reaches it carries the samples being heard as it is painted.
// Muted, or with no output to be had, the output is the performance counter's clock, which
// counts frames the same way. An output lost while playing (a sound server that went away) is
// replaced by the clock at the place reached, once, with a note.
#pragma once

#include <memory>
#include <string>

#include "audio_output.h"
#include "pcm_source.h"

namespace hostsim {

class SoundClock {
public:
    // Opens the output for `pcm` (which must outlive the clock): the clock when `mute`.
    SoundClock(const SourcePcm& pcm, bool mute);

    // Why no device plays the song, when one was wanted; empty when one does (or when muted).
    const std::string& FallbackNote() const { return fallbackNote_; }
    const char* OutputName() const { return output_->Name(); }
    // Set once the output was lost while playing: the one line that says so.
    const std::string& LostNote() const { return lostNote_; }

    // Tops the output up from the song, then answers the frames heard so far.
    uint64_t PlayedFrames();
    // PlayedFrames in seconds of the song.
    double Position();
    // Whether every frame of the song has been heard.
    bool Finished() { return PlayedFrames() >= total_; }
    void Pause();
    void Resume();
    void Stop();

private:
    void Feed();
    void FallBackToClock(const std::string& why);

    PcmReader reader_;
    uint64_t total_;
    std::unique_ptr<AudioOutput> output_;
    std::string fallbackNote_;
    std::string lostNote_;
    uint64_t base_ = 0;   // frames heard before the current output took over
    uint64_t heard_ = 0;  // the last answer
    bool paused_ = false;
};

}  // namespace hostsim
