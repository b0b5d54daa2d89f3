#include "sound_clock.h"

#include <algorithm>

namespace hostsim {

SoundClock::SoundClock(const SourcePcm& pcm, bool mute) : reader_(pcm), total_(pcm.FrameCount()) {
    OpenedOutput opened = OpenAudioOutput(pcm.format, mute);
    output_ = std::move(opened.output);
    fallbackNote_ = std::move(opened.fallbackNote);
}

void SoundClock::Feed() {
    for (;;) {
        const size_t room = output_->Room();
        if (room == 0 || reader_.FramesLeft() == 0) return;
        const std::span<const uint8_t> piece = reader_.Next(room);
        if (const auto written = output_->Write(piece); !written) {
            FallBackToClock(written.error());
            return;
        }
    }
}

uint64_t SoundClock::PlayedFrames() {
    Feed();
    const auto played = output_->PlayedFrames();
    if (!played) {
        FallBackToClock(played.error());
        Feed();
        return heard_;
    }
    heard_ = std::max(heard_, base_ + *played);
    return heard_;
}

double SoundClock::Position() {
    const uint64_t played = PlayedFrames();
    const uint32_t rate = reader_.Format().sampleRate;
    return rate ? static_cast<double>(played) / rate : 0.0;
}

void SoundClock::FallBackToClock(const std::string& why) {
    lostNote_ = "audio output lost (" + why + "): playing on silently, paced by the clock";
    output_->Close();
    base_ = heard_;
    reader_.Seek(static_cast<size_t>(base_));
    output_ = MakeClockOutput();
    static_cast<void>(output_->Open(reader_.Format()));  // the clock opens every format
    if (paused_) output_->Pause();
}

void SoundClock::Pause() {
    PlayedFrames();
    paused_ = true;
    output_->Pause();
}

void SoundClock::Resume() {
    paused_ = false;
    output_->Resume();
}

void SoundClock::Stop() { output_->Close(); }

}  // namespace hostsim
