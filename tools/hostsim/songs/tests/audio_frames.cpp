/*
 * Cuts a whole song into fixed-size render records, padding past its end with 128.
 */
#include "audio_frames.h"

#include <cstring>

namespace hostsim_test {

size_t FrameCount(const hostsim::Audio& audio) {
    // Rounds up: with 512 samples a frame, 513 samples make 2 frames and an empty song makes none.
    return (audio.SampleCount() + RenderSamples - 1) / RenderSamples;
}

void FillRenderData(const hostsim::Audio& audio, size_t frame, RenderData& record) {
    std::memset(&record, 0, sizeof record);
    const size_t first = frame * RenderSamples;
    for (int k = 0; k < RenderChannels; ++k) {
        const std::vector<uint8_t>& samples = audio.channel[k];
        for (size_t i = 0; i < static_cast<size_t>(RenderSamples); ++i)
            record.wave[k][i] = first + i < samples.size() ? samples[first + i] : 128;
    }
}

}  // namespace hostsim_test
