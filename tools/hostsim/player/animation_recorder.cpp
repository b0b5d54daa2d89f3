#include "animation_recorder.h"

#include <utility>

#include "animation_clock.h"

namespace hostsim {

using result::Failure;

result::Result<void> AnimationRecorder::Open(const std::string& path, unsigned fps,
                                             uint64_t samples, uint32_t sampleRate, int width,
                                             int height) {
    sampleRate_ = sampleRate;
    fps_ = fps;
    frameCount_ = AnimationFrameCount(static_cast<size_t>(samples), sampleRate, fps);
    next_ = 0;
    error_.clear();
    return writer_.Open(path, width, height);
}

bool AnimationRecorder::Wants(size_t renderFrame) const {
    return error_.empty() && next_ < frameCount_ &&
           RenderFrameShown(sampleRate_, fps_, next_) <= renderFrame;
}

void AnimationRecorder::Add(size_t renderFrame, const imagefiles::RgbImage& picture) {
    const imagefiles::FrameDelay delay{1, static_cast<uint16_t>(fps_)};
    while (Wants(renderFrame)) {
        if (auto added = writer_.AddFrame(picture, delay); !added) {
            error_ = std::move(added).error();
            return;
        }
        ++next_;
    }
}

result::Result<void> AnimationRecorder::Finish() {
    if (!error_.empty()) return Failure(error_);
    return writer_.Finish();
}

}  // namespace hostsim
