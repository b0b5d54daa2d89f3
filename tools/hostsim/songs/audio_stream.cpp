/*
 * Plays songs that lie whole in memory through the block-by-block AudioStream interface. One
 * stream wraps finished 8-bit channels; the other first drains another stream of unknown or
 * estimated length and then replays what it gathered, so that its length is exact. Both keep one
 * position in frames, which Read moves on and Seek sets, and both clamp it to the song's end.
 * WithExactLength picks between handing a stream back and gathering it.
 */
#include "audio_stream.h"

#include <algorithm>
#include <new>

namespace hostsim {

namespace {

// The channels are the only copy of the samples; the interleaved PCM is made from them anew at
// each Read.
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

    result::Result<size_t> Read(size_t maxFrames, AudioBlock& block) override {
        block.Clear();
        block.render.sampleRate = audio_.sampleRate;
        // Read adds at most what is left and Seek clamps, so at_ never passes the sample count and
        // this subtraction cannot wrap. At the end it gives 0, which is the answer that ends the
        // song.
        const size_t count = std::min(maxFrames, audio_.SampleCount() - at_);
        // The count comes from channel 0 alone, so channel 1 must be just as long.
        for (size_t k = 0; k < 2; ++k) {
            const auto first = audio_.channel[k].begin() + static_cast<std::ptrdiff_t>(at_);
            block.render.channel[k].assign(first, first + static_cast<std::ptrdiff_t>(count));
        }
        block.pcm.resize(2 * count);
        // Frame i takes bytes 2i and 2i + 1, so three frames come out as L0 R0 L1 R1 L2 R2.
        for (size_t i = 0; i < count; ++i) {
            block.pcm[2 * i] = block.render.channel[0][i];
            block.pcm[2 * i + 1] = block.render.channel[1][i];
        }
        at_ += count;
        return count;
    }

    result::Result<void> Seek(uint64_t frame) override {
        // Compared in 64 bits before narrowing, so that a huge frame number lands at the end, not
        // at a wrapped place where size_t has 32 bits.
        at_ = static_cast<size_t>(std::min<uint64_t>(frame, audio_.SampleCount()));
        return {};
    }

private:
    Audio audio_;
    std::string description_;
    PcmFormat format_;
    size_t at_ = 0;  // frames given
};

// A stream read whole into memory: its blocks as they came, given again as they are asked for.
class ReadAheadStream final : public AudioStream {
public:
    explicit ReadAheadStream(AudioStreamPointer source) : source_(std::move(source)) {}

    // Must succeed once before the first Read, since Read and Length work only on what is gathered
    // here.
    result::Result<void> ReadAll() {
        const size_t frameBytes = source_->Format().FrameBytes();
        AudioBlock block;
        for (;;) {
            const auto read = source_->Read(65536, block);
            if (!read) return result::Failure(read.error());
            // Asked before the test for the end, so that a warning raised by the last, empty read
            // is kept too.
            if (const std::string warning = source_->TakeWarning(); !warning.empty())
                warnings_.push_back(warning);
            if (*read == 0) break;
            pcm_.insert(pcm_.end(), block.pcm.begin(), block.pcm.end());
            for (size_t k = 0; k < 2; ++k)
                render_[k].insert(render_[k].end(), block.render.channel[k].begin(),
                                  block.render.channel[k].end());
        }
        frameBytes_ = frameBytes;
        return {};
    }

    const PcmFormat& Format() const override { return source_->Format(); }
    const std::string& Description() const override { return source_->Description(); }
    // A render channel holds one byte a frame, so its size is the frame count whatever the PCM
    // format.
    StreamLength Length() const override { return {StreamLength::Kind::Exact, render_[0].size()}; }

    result::Result<size_t> Read(size_t maxFrames, AudioBlock& block) override {
        block.Clear();
        block.render.sampleRate = Format().sampleRate;
        const size_t count = std::min(maxFrames, render_[0].size() - at_);
        const auto from = [](const std::vector<uint8_t>& all, size_t first, size_t n,
                             std::vector<uint8_t>& into) {
            into.assign(all.begin() + static_cast<std::ptrdiff_t>(first),
                        all.begin() + static_cast<std::ptrdiff_t>(first + n));
        };
        // PCM is cut by bytes and the render channels by frames: with 4-byte frames, 512 frames
        // from frame 1000 are bytes 4000 to 6047.
        from(pcm_, at_ * frameBytes_, count * frameBytes_, block.pcm);
        for (size_t k = 0; k < 2; ++k) from(render_[k], at_, count, block.render.channel[k]);
        at_ += count;
        return count;
    }

    result::Result<void> Seek(uint64_t frame) override {
        at_ = static_cast<size_t>(std::min<uint64_t>(frame, render_[0].size()));
        return {};
    }

    std::string TakeWarning() override {
        if (warnings_.empty()) return {};
        std::string first = std::move(warnings_.front());
        warnings_.erase(warnings_.begin());
        return first;
    }

private:
    AudioStreamPointer source_;
    size_t frameBytes_ = 0;
    std::vector<uint8_t> pcm_;
    std::vector<uint8_t> render_[2];
    std::vector<std::string> warnings_;
    size_t at_ = 0;  // frames given
};

}  // namespace

// The default for streams that do not override it; it touches no state, so reading goes on where
// it was.
result::Result<void> AudioStream::Seek(uint64_t) {
    return result::Failure("it is read once, in order, and cannot go to another place");
}

result::Result<AudioStreamPointer> WithExactLength(AudioStreamPointer stream) {
    if (stream->Length().IsExact()) return stream;
    // Gathering grows vectors to the song's full size, so running out of memory is an expected
    // outcome and becomes a failure line. On any failure here the stream given is gone, as it was
    // moved into the new one.
    try {
        auto whole = std::make_unique<ReadAheadStream>(std::move(stream));
        if (const auto read = whole->ReadAll(); !read) return result::Failure(read.error());
        return AudioStreamPointer(std::move(whole));
    } catch (const std::bad_alloc&) {
        return result::Failure(
            "its samples do not fit in memory, which saving frames or an animation of a song "
            "that does not tell its length needs");
    }
}

AudioStreamPointer MakeMemoryStream(Audio audio, std::string description) {
    return std::make_unique<MemoryStream>(std::move(audio), std::move(description));
}

}  // namespace hostsim
