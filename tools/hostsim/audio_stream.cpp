/*
 * Serves decoded audio held in memory as an AudioStream, and gathers a stream back into one Audio.
 * MemoryStream owns the audio, and each Read copies the next frames out of it and moves its
 * position on. ReadWhole calls Read until it gives 0 frames, so that count is what ends a stream.
 */
#include "audio_stream.h"

#include <algorithm>

namespace hostsim {

namespace {

class MemoryStream final : public AudioStream {
public:
    MemoryStream(Audio audio, std::string description)
        : audio_(std::move(audio)), description_(std::move(description)) {
        format_.kind = SampleKind::Integer;
        format_.channels = 2;
        format_.bitsPerSample = 8;
        format_.sampleRate = audio_.sampleRate;
    }

    const PcmFormat& Format() const override { return format_; }
    const std::string& Description() const override { return description_; }
    StreamLength Length() const override {
        return {StreamLength::Kind::Exact, audio_.SampleCount()};
    }

    // Both channels must hold at least SampleCount() samples, since that count bounds the copy
    // from each.
    result::Result<size_t> Read(size_t maxFrames, AudioBlock& block) override {
        block.Clear();
        block.render.sampleRate = audio_.sampleRate;
        // at_ never passes the sample count, so the subtraction cannot wrap; at the end it gives
        // 0.
        const size_t count = std::min(maxFrames, audio_.SampleCount() - at_);
        for (size_t k = 0; k < 2; ++k) {
            const auto first = audio_.channel[k].begin() + static_cast<std::ptrdiff_t>(at_);
            block.render.channel[k].assign(first, first + static_cast<std::ptrdiff_t>(count));
        }
        // Interleaved left, right: frame 3 lands in bytes 6 and 7.
        block.pcm.resize(2 * count);
        for (size_t i = 0; i < count; ++i) {
            block.pcm[2 * i] = block.render.channel[0][i];
            block.pcm[2 * i + 1] = block.render.channel[1][i];
        }
        at_ += count;
        return count;
    }

private:
    Audio audio_;
    std::string description_;
    PcmFormat format_;
    size_t at_ = 0;  // frames given
};

}  // namespace

AudioStreamPointer MakeMemoryStream(Audio audio, std::string description) {
    return std::make_unique<MemoryStream>(std::move(audio), std::move(description));
}

result::Result<Audio> ReadWhole(AudioStream& stream) {
    Audio whole;
    whole.sampleRate = stream.Format().sampleRate;
    AudioBlock block;
    // 100000 frames arrive as at most 65536 a time; a failure drops what was gathered.
    for (;;) {
        const auto read = stream.Read(65536, block);
        if (!read) return result::Failure(read.error());
        if (*read == 0) return whole;
        for (size_t k = 0; k < 2; ++k)
            whole.channel[k].insert(whole.channel[k].end(), block.render.channel[k].begin(),
                                    block.render.channel[k].end());
    }
}

}  // namespace hostsim
