#include "animation_clock.h"

#include "plugin/host_interface.h"

namespace hostsim {

// In integers of 64 bits: an hour at 384000 Hz times 60 frames a second passes 2^32, and a
// double could put a frame that falls exactly on a render frame's start on either side of it.
size_t AnimationFrameCount(size_t samples, uint32_t sampleRate, unsigned fps) {
    if (sampleRate == 0) return 0;
    const uint64_t scaled = uint64_t{samples} * fps;
    return static_cast<size_t>((scaled + sampleRate - 1) / sampleRate);
}

size_t RenderFrameShown(uint32_t sampleRate, unsigned fps, size_t animationFrame) {
    if (fps == 0) return 0;
    return static_cast<size_t>(uint64_t{animationFrame} * sampleRate /
                               (uint64_t{fps} * static_cast<uint64_t>(RenderSamples)));
}

}  // namespace hostsim
