#include "sound_clock.h"

#include <windows.h>

#include <algorithm>

#include "pcm_volume.h"
#include "pcm_wave_format.h"
#include "tools/hostsim/songs/pcm_mixdown.h"

namespace hostsim {

namespace {

// What the player hands over ahead of the position: the device's buffer (half a second) and
// some to spare, so that the device never waits for the player's reading.
constexpr double LeadSeconds = 0.75;
// What the output holds before it begins to play.
constexpr uint32_t StartDivisor = 5;  // a fifth of a second

uint32_t SpeakersOf(const PcmFormat& format) {
    return format.channelMask ? format.channelMask : UsualChannelMask(format.channels);
}

}  // namespace

void SoundClock::Start(const PcmFormat& format) {
    Stop();
    format_ = format;
    waiting_.clear();
    taken_ = 0;
    playing_ = finished_ = false;
    written_ = base_ = heard_ = 0;
    paused_ = false;
    askedAt_ = 0;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    askAgainTicks_ = frequency.QuadPart / 2000;
    OpenedOutput opened = OpenAudioOutput(format, choice_);
    output_ = std::move(opened.output);
    if (!opened.fallbackNote.empty() && !toldNoOutput_) {
        warn_("no audio output: playing silently, paced by the clock");
        if (trace_) warn_("(" + opened.fallbackNote + ")");
        toldNoOutput_ = true;
    }
}

bool SoundClock::Continues(const PcmFormat& format) const {
    return output_ && format.sampleRate == format_.sampleRate &&
           format.channels == format_.channels && SpeakersOf(format) == SpeakersOf(format_);
}

void SoundClock::Play(const PcmFormat& format, std::span<const uint8_t> pcm) {
    if (!output_) return;
    if (taken_ > 0 && taken_ * 2 >= waiting_.size()) {
        waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(taken_));
        taken_ = 0;
    }
    if (format.kind == format_.kind && format.bitsPerSample == format_.bitsPerSample)
        waiting_.insert(waiting_.end(), pcm.begin(), pcm.end());
    else
        AppendConverted(pcm, format.Layout(), format_.Layout(), waiting_);
    Feed();
}

void SoundClock::Finish() {
    finished_ = true;
    Feed();
}

double SoundClock::Lead() const { return LeadSeconds; }

void SoundClock::Feed() {
    const size_t frameBytes = format_.FrameBytes();
    if (!playing_ && output_ && frameBytes > 0) {
        const size_t waiting = (waiting_.size() - taken_) / frameBytes;
        if (waiting == 0 || (!finished_ && waiting < format_.sampleRate / StartDivisor)) return;
        playing_ = true;
    }
    while (output_ && frameBytes > 0) {
        const size_t waiting = (waiting_.size() - taken_) / frameBytes;
        const size_t frames = std::min(output_->Room(), waiting);
        if (frames == 0) return;
        std::span<const uint8_t> piece(waiting_.data() + taken_, frames * frameBytes);
        if (gain_ != 1) {
            scaled_.assign(piece.begin(), piece.end());
            ScaleVolume(scaled_, format_, gain_);
            piece = scaled_;
        }
        if (const auto written = output_->Write(piece); !written) {
            FallBackToClock(written.error());
            continue;
        }
        taken_ += piece.size();
        written_ += frames;
    }
}

uint64_t SoundClock::Heard() {
    if (!output_) return heard_;
    // The player asks several times a turn of its loop; the device is asked once.
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    if (askedAt_ != 0 && now.QuadPart - askedAt_ < askAgainTicks_) return heard_;
    askedAt_ = now.QuadPart;
    Feed();
    const auto played = output_->PlayedFrames();
    if (!played) {
        FallBackToClock(played.error());
        return heard_;
    }
    heard_ = std::max(heard_, base_ + *played);
    return heard_;
}

// The frames written to the lost output and not heard are counted again by the clock, which
// needs only their number.
void SoundClock::FallBackToClock(const std::string& why) {
    warn_("audio output lost (" + why + "): playing on silently, paced by the clock");
    output_->Close();
    base_ = heard_;
    output_ = MakeClockOutput();
    static_cast<void>(output_->Open(format_));  // the clock opens every format
    if (paused_) output_->Pause();
    const std::vector<uint8_t> unheard(static_cast<size_t>(written_ - heard_) *
                                       format_.FrameBytes());
    static_cast<void>(output_->Write(unheard));  // the clock takes every write
}

void SoundClock::Pause() {
    askedAt_ = 0;
    Heard();
    paused_ = true;
    if (output_) output_->Pause();
}

void SoundClock::Resume() {
    paused_ = false;
    if (output_) output_->Resume();
}

void SoundClock::Stop() {
    if (!output_) return;
    askedAt_ = 0;
    Heard();  // what it answers from now on: where the stream stopped
    output_->Close();
    output_.reset();
}

}  // namespace hostsim
