#include "frame_timing.h"

#include "plugin/host_interface.h"

namespace hostsim {

double FrameDueSeconds(uint32_t sampleRate, size_t frame) {
    return sampleRate ? static_cast<double>(frame * RenderSamples) / sampleRate : 0.0;
}

uint32_t FrameStampMilliseconds(uint32_t sampleRate, size_t frame) {
    // In integers: 512 / 8000 s is 64 ms exactly, which a double would make 63.999...
    return sampleRate ? static_cast<uint32_t>(uint64_t{frame} * RenderSamples * 1000 / sampleRate)
                      : 0;
}

}  // namespace hostsim
