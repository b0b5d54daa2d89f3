// The player's volume on the samples it plays: each format scaled about its own zero line and
// rounded to the nearest step, silence at 0, the samples untouched at 1 and never amplified.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tools/hostsim/sound/pcm_volume.h"

namespace {

using hostsim::PcmFormat;
using hostsim::SampleKind;

// Little-endian samples of `bytes` bytes each, from their values.
std::vector<uint8_t> Integers(const std::vector<int64_t>& values, size_t bytes) {
    std::vector<uint8_t> pcm;
    // The cast to unsigned keeps the two's complement bits of a negative value, and the bytes
    // above the sample's size are dropped: -6 in 3 bytes becomes FA FF FF.
    for (const int64_t value : values)
        for (size_t i = 0; i < bytes; ++i)
            pcm.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i)));
    return pcm;
}

// Copies the values' bytes as they lie in memory. The caller has to name Float, since a braced
// list gives the compiler nothing to deduce it from.
template <typename Float>
std::vector<uint8_t> Floats(const std::vector<Float>& values) {
    std::vector<uint8_t> pcm(values.size() * sizeof(Float));
    std::memcpy(pcm.data(), values.data(), pcm.size());
    return pcm;
}

struct VolumeCase {
    const char* name;
    PcmFormat format;
    double gain;
    std::vector<uint8_t> samples;
    std::vector<uint8_t> scaled;
};

// Bits come before channels here, the reverse of PcmFormat's own order, so that channels can be
// left out for stereo.
constexpr PcmFormat Format(SampleKind kind, uint16_t bits, uint16_t channels = 2) {
    return {kind, channels, bits, 44100, 0};
}
constexpr SampleKind Int = SampleKind::Integer;
constexpr SampleKind Real = SampleKind::Float;

// The odd values pin the rounding, with halves going away from zero: 32767 at half is 16383.5, so
// 16384, and -3 gives -2. In 8 bits the distance from 128 is scaled: 255 is 127 above, 63.5 at
// half, so 128 + 64 = 192.
const VolumeCase VolumeCases[] = {
    {"16 bits at half, rounded to the nearest", Format(Int, 16), 0.5,
     Integers({1000, -1000, 32767, -32768, 3, -3}, 2),
     Integers({500, -500, 16384, -16384, 2, -2}, 2)},
    {"8 bits about their zero line of 128",
     Format(Int, 8),
     0.5,
     {128, 255, 0, 200},
     {128, 192, 64, 164}},
    {"8 bits mono at nothing is the zero line",
     Format(Int, 8, 1),
     0,
     {0, 255, 17},
     {128, 128, 128}},
    {"24 bits at a quarter", Format(Int, 24), 0.25, Integers({8388607, -8388608, 1, -6}, 3),
     Integers({2097152, -2097152, 0, -2}, 3)},
    {"32-bit integers at half", Format(Int, 32), 0.5, Integers({2147483647, -2147483648LL}, 4),
     Integers({1073741824, -1073741824}, 4)},
    {"32-bit float at 0.3", Format(Real, 32), 0.3, Floats<float>({1.0f, -0.5f}),
     Floats<float>({static_cast<float>(1.0f * 0.3), static_cast<float>(-0.5f * 0.3)})},
    {"64-bit float at 0.8", Format(Real, 64), 0.8, Floats<double>({0.25, -1}),
     Floats<double>({0.25 * 0.8, -0.8})},
    {"16 bits at nothing are silence", Format(Int, 16), 0, Integers({1000, -32768}, 2),
     Integers({0, 0}, 2)},
    {"at full volume the samples are as they were", Format(Int, 24), 1, Integers({8388607, -5}, 3),
     Integers({8388607, -5}, 3)},
    {"above full volume nothing is amplified", Format(Int, 16), 1.5, Integers({30000, -9}, 2),
     Integers({30000, -9}, 2)},
    {"below nothing is nothing", Format(Real, 32), -1, Floats<float>({0.5f}),
     Floats<float>({0.0f})},
};

TEST(ScaleVolume, ScalesEachFormatAboutItsZeroLine) {
    for (const VolumeCase& c : VolumeCases) {
        SCOPED_TRACE(c.name);
        // ScaleVolume changes the samples in place, so it gets a copy and the constant table stays
        // as it is.
        std::vector<uint8_t> pcm = c.samples;
        hostsim::ScaleVolume(pcm, c.format, c.gain);
        // Bytes are compared, not values: a float result must match to the last bit, and -0.0
        // would not pass for 0.0.
        EXPECT_EQ(pcm, c.scaled);
    }
}

}  // namespace
