/*
 * Plays a song through an audio output and measures the position in frames that the output reports
 * as heard. Start creates the reader and the output, and each PlayedFrames call first pushes more
 * of the song into whatever room the output has, so playback depends on being polled. When a write
 * or a count fails, a silent clock output takes over at the last answered frame, and the position
 * carries on from there.
 */
#include "sound_clock.h"

#include <algorithm>
#include <cstdio>

namespace hostsim {

void SoundClock::Start(const SourcePcm& song) {
    // Stop takes a last count with the old reader and total_, so it has to run before either is
    // replaced.
    Stop();
    reader_ = std::make_unique<PcmReader>(song);
    total_ = song.FrameCount();
    base_ = heard_ = 0;
    paused_ = false;
    OpenedOutput opened = OpenAudioOutput(song.format, mute_);
    output_ = std::move(opened.output);
    if (!opened.fallbackNote.empty() && !toldNoOutput_) {
        std::fprintf(stderr, "hostsim: no audio output: playing silently, paced by the clock\n");
        if (trace_) std::fprintf(stderr, "hostsim: (%s)\n", opened.fallbackNote.c_str());
        std::fflush(stderr);
        toldNoOutput_ = true;
    }
    Feed();
}

void SoundClock::Feed() {
    while (output_ && reader_) {
        const size_t room = output_->Room();
        if (room == 0 || reader_->FramesLeft() == 0) return;
        if (const auto written = output_->Write(reader_->Next(room)); !written) {
            FallBackToClock(written.error());
            return;
        }
    }
}

uint64_t SoundClock::PlayedFrames() {
    if (!output_) return heard_;
    Feed();
    const auto played = output_->PlayedFrames();
    if (!played) {
        FallBackToClock(played.error());
        Feed();
        return heard_;
    }
    // Within a song the answer neither runs backwards nor passes the song's end, whatever the
    // output reports.
    heard_ = std::min(std::max(heard_, base_ + *played), total_);
    return heard_;
}

double SoundClock::Position() {
    const uint64_t played = PlayedFrames();
    const uint32_t rate = reader_ ? reader_->Format().sampleRate : 0;
    return rate ? static_cast<double>(played) / rate : 0.0;
}

void SoundClock::FallBackToClock(const std::string& why) {
    std::fprintf(stderr,
                 "hostsim: audio output lost (%s): playing on silently, paced by the clock\n",
                 why.c_str());
    std::fflush(stderr);
    output_->Close();
    // The new output counts from zero, so the frames already heard become the base: after 44100
    // heard, its 100th frame is answered as 44200.
    base_ = heard_;
    reader_->Seek(static_cast<size_t>(base_));
    output_ = MakeClockOutput();
    static_cast<void>(output_->Open(reader_->Format()));  // the clock opens every format
    if (paused_) output_->Pause();
}

void SoundClock::Pause() {
    PlayedFrames();
    paused_ = true;
    if (output_) output_->Pause();
}

void SoundClock::Resume() {
    paused_ = false;
    if (output_) output_->Resume();
}

void SoundClock::Stop() {
    if (output_) {
        PlayedFrames();  // Position() answers where the song stopped
        output_->Close();
    }
    output_.reset();
}

}  // namespace hostsim
