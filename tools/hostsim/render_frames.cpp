/*
 * Maps audio samples to numbered frames and times them, holding no state: a caller counts the
 * frames, fills each record by its number and asks when it is due.
 */
#include "render_frames.h"

#include <cstring>

namespace hostsim {

size_t FrameCount(const Audio& audio) {
    // Rounds up: 1025 samples make 3 frames, none make 0.
    return (audio.SampleCount() + RenderSamples - 1) / RenderSamples;
}

void FillRenderData(const Audio& audio, size_t frame, RenderData& record) {
    std::memset(&record, 0, sizeof record);
    const size_t first = frame * RenderSamples;
    for (int k = 0; k < RenderChannels; ++k) {
        const std::vector<uint8_t>& samples = audio.channel[k];
        // Each channel is measured by its own size, so a shorter one, or a frame past the end,
        // gives silence.
        for (size_t i = 0; i < static_cast<size_t>(RenderSamples); ++i)
            record.wave[k][i] = first + i < samples.size() ? samples[first + i] : 128;
    }
}

double FrameDueSeconds(const Audio& audio, size_t frame) {
    return audio.sampleRate ? static_cast<double>(frame * RenderSamples) / audio.sampleRate : 0.0;
}

uint32_t FrameStampMilliseconds(const Audio& audio, size_t frame) {
    // In integers: 512 / 8000 s is 64 ms exactly, which a double would make 63.999...
    return audio.sampleRate
               ? static_cast<uint32_t>(uint64_t{frame} * RenderSamples * 1000 / audio.sampleRate)
               : 0;
}

}  // namespace hostsim
