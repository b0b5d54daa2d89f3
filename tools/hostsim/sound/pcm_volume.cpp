/*
 * Scales PCM samples in place: ScaleVolume limits the gain, walks the buffer sample by sample and
 * chooses by kind and width how each is decoded, multiplied and stored back at its own width.
 */
#include "pcm_volume.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace hostsim {

namespace {

// A little-endian signed sample of `bytes` bytes, scaled in place.
void ScaleInteger(uint8_t* sample, size_t bytes, double gain) {
    uint32_t raw = 0;
    for (size_t i = 0; i < bytes; ++i) raw |= uint32_t{sample[i]} << (8 * i);
    // For 3 bytes the shift is 8: FF FF FF becomes 0xFFFFFF00, then -1.
    const unsigned shift = static_cast<unsigned>(32 - 8 * bytes);
    const int32_t value = static_cast<int32_t>(raw << shift) >> shift;  // sign-extended
    // The caller's gain is at most 1, so the product still fits the sample's width without
    // saturation.
    const auto scaled = static_cast<int64_t>(std::llround(value * gain));
    const auto out = static_cast<uint32_t>(scaled);
    for (size_t i = 0; i < bytes; ++i) sample[i] = static_cast<uint8_t>(out >> (8 * i));
}

template <typename Float>
void ScaleFloat(uint8_t* sample, double gain) {
    Float value;
    // Copied bytewise because `sample` need not be aligned for Float.
    std::memcpy(&value, sample, sizeof value);
    value = static_cast<Float>(value * gain);
    std::memcpy(sample, &value, sizeof value);
}

}  // namespace

void ScaleVolume(std::span<uint8_t> pcm, const PcmFormat& format, double gain) {
    gain = std::clamp(gain, 0.0, 1.0);
    if (gain == 1.0) return;
    const size_t bytes = format.bitsPerSample / 8u;
    if (bytes == 0) return;
    // Trailing bytes short of a whole sample stay unchanged.
    const size_t samples = pcm.size() / bytes;
    for (size_t i = 0; i < samples; ++i) {
        uint8_t* sample = pcm.data() + i * bytes;
        if (format.kind == SampleKind::Float) {
            if (bytes == 8)
                ScaleFloat<double>(sample, gain);
            else
                ScaleFloat<float>(sample, gain);
        } else if (bytes == 1) {
            *sample = static_cast<uint8_t>(128 + std::lround((*sample - 128) * gain));
        } else {
            ScaleInteger(sample, bytes, gain);
        }
    }
}

}  // namespace hostsim
