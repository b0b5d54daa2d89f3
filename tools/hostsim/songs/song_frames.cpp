/*
 * Cuts a stream's blocks into render frames of fixed size. ReadAhead appends each block's samples
 * to one queue a channel, and TakeFrame removes them from the front. The tests for a waiting frame
 * look at the first queue alone. Call HasFrame before TakeFrame, which on empty queues fills the
 * waves with silence.
 */
#include "song_frames.h"

#include <algorithm>
#include <cstring>

namespace hostsim {

namespace {

constexpr size_t BlockFrames = 4096;  // sample frames a read asks for
constexpr size_t FrameSamples = static_cast<size_t>(RenderSamples);

}  // namespace

SongFrames::SongFrames(AudioStreamPointer stream, std::function<void(const std::string&)> warn)
    : stream_(std::move(stream)), warn_(std::move(warn)) {}

result::Result<void> SongFrames::ReadAhead(
    uint64_t samples, const std::function<void(std::span<const uint8_t>)>& played) {
    // Either shortfall keeps the loop going, so even with `samples` at 0 it reads until a whole
    // frame waits.
    while (!ended_ && (framesRead_ < samples || channel_[0].size() < FrameSamples)) {
        const size_t ready = stream_->FramesReady();
        if (ready == 0) break;  // a pipe whose next frames have not come
        const auto read = stream_->Read(std::min(BlockFrames, ready), block_);
        // Passed on before the result is looked at, so that the warning of a failed read is heard
        // too.
        if (const std::string warning = stream_->TakeWarning(); !warning.empty()) warn_(warning);
        if (!read) {
            ended_ = true;
            return result::Failure(read.error());
        }
        if (*read == 0) {
            ended_ = true;
            // Set at a true end only, not after a failure, and kept when Seek clears ended_.
            endFrames_ = framesRead_;
            break;
        }
        framesRead_ += *read;
        for (int k = 0; k < 2; ++k)
            channel_[k].insert(channel_[k].end(), block_.render.channel[k].begin(),
                               block_.render.channel[k].end());
        if (played) played(block_.pcm);
    }
    return {};
}

bool SongFrames::HasFrame() const {
    // A shorter rest counts only after the end, since until then further reads may fill it.
    return channel_[0].size() >= FrameSamples || (ended_ && !channel_[0].empty());
}

void SongFrames::TakeFrame(RenderData& record) {
    std::memset(&record, 0, sizeof record);
    for (int k = 0; k < RenderChannels; ++k) {
        std::deque<uint8_t>& samples = channel_[k];
        const size_t have = std::min(samples.size(), FrameSamples);
        std::copy_n(samples.begin(), have, record.wave[k]);
        std::fill(record.wave[k] + have, record.wave[k] + FrameSamples, uint8_t{128});
        samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(have));
    }
}

result::Result<void> SongFrames::Seek(uint64_t frame) {
    if (endFrames_) frame = std::min(frame, *endFrames_);
    if (stream_->Length().IsExact()) frame = std::min(frame, stream_->Length().frames);
    if (auto sought = stream_->Seek(frame); !sought) return sought;
    // Cleared only once the stream has moved, so a failed seek loses no samples.
    for (std::deque<uint8_t>& samples : channel_) samples.clear();
    framesRead_ = frame;
    ended_ = false;
    return {};
}

bool SongFrames::LengthKnown() const {
    return ended_ || endFrames_ || stream_->Length().kind != StreamLength::Kind::Unknown;
}

// Once the song has ended, the count read replaces the stream's stated length, which may be an
// estimate.
uint64_t SongFrames::SampleFrames() const {
    if (ended_) return framesRead_;
    if (endFrames_) return *endFrames_;  // read to its end once, then sought back
    return !LengthKnown() ? framesRead_ : stream_->Length().frames;
}

size_t SongFrames::FrameCount() const {
    // Rounds up, so a partial last frame counts: one sample beyond a full frame makes 2.
    return static_cast<size_t>((SampleFrames() + FrameSamples - 1) / FrameSamples);
}

double SongFrames::Seconds() const {
    if (!LengthKnown() || SampleRate() == 0) return 0;
    return static_cast<double>(SampleFrames()) / SampleRate();
}

}  // namespace hostsim
