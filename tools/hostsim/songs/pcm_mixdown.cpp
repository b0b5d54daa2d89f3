#include "pcm_mixdown.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "bytes/little_endian.h"

namespace hostsim {

namespace {

using little_endian::Get16;
using little_endian::Get32;
using Bytes = std::span<const uint8_t>;

// Speaker positions, one bit each of the channel mask, in the order of the bits.
constexpr uint32_t FrontLeft = 0x1, FrontRight = 0x2, FrontCenter = 0x4, LowFrequency = 0x8,
                   BackLeft = 0x10, BackRight = 0x20, BackCenter = 0x100, SideLeft = 0x200,
                   SideRight = 0x400;

// The usual positions of the channels of a source that names none, by channel count.
constexpr uint32_t UsualLayout[MaxMixedChannels + 1] = {
    0,
    FrontCenter,
    FrontLeft | FrontRight,
    FrontLeft | FrontRight | FrontCenter,
    FrontLeft | FrontRight | BackLeft | BackRight,
    FrontLeft | FrontRight | FrontCenter | BackLeft | BackRight,
    FrontLeft | FrontRight | FrontCenter | LowFrequency | BackLeft | BackRight,
    FrontLeft | FrontRight | FrontCenter | LowFrequency | BackCenter | SideLeft | SideRight,
    FrontLeft | FrontRight | FrontCenter | LowFrequency | BackLeft | BackRight | SideLeft |
        SideRight,
};

struct SideWeights {
    double left, right;
};

constexpr double Minus3dB = 0.70710678118654752;
constexpr SideWeights Middle{Minus3dB, Minus3dB};

// What each position of the mask gives to the left and right sides, by bit number.
constexpr SideWeights PositionWeights[18] = {
    {1, 0},         // front left
    {0, 1},         // front right
    Middle,         // front centre
    {0, 0},         // low frequency: left out
    {Minus3dB, 0},  // back left
    {0, Minus3dB},  // back right
    {Minus3dB, 0},  // front left of centre
    {0, Minus3dB},  // front right of centre
    Middle,         // back centre
    {Minus3dB, 0},  // side left
    {0, Minus3dB},  // side right
    Middle,         // top centre
    {Minus3dB, 0},  // top front left
    Middle,         // top front centre
    {0, Minus3dB},  // top front right
    {Minus3dB, 0},  // top back left
    Middle,         // top back centre
    {0, Minus3dB},  // top back right
};

// The share of each channel of a frame in the two sides, by the rules in the header.
std::array<SideWeights, MaxMixedChannels> ChannelWeights(const PcmLayout& layout) {
    std::array<SideWeights, MaxMixedChannels> weights{};
    if (layout.channels == 1) {
        weights[0] = {1, 1};
        return weights;
    }
    if (layout.channels == 2) {
        weights[0] = {1, 0};
        weights[1] = {0, 1};
        return weights;
    }
    uint32_t positions = layout.channelMask ? layout.channelMask : UsualLayout[layout.channels];
    for (size_t c = 0; c < layout.channels; ++c) {
        weights[c] = Middle;  // no position left in the mask
        for (unsigned bit = 0; bit < 32 && positions; ++bit) {
            if (!(positions & (uint32_t{1} << bit))) continue;
            positions &= ~(uint32_t{1} << bit);
            weights[c] = bit < std::size(PositionWeights) ? PositionWeights[bit] : Middle;
            break;
        }
    }
    return weights;
}

// One sample at `at` as a fraction of full scale. The caller has checked that it lies in `in`.
double SampleLevel(Bytes in, size_t at, const PcmLayout& layout) {
    if (layout.kind == SampleKind::Float) {
        if (layout.bitsPerSample == 32) {
            const uint32_t bits = Get32(in, at);
            float value;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        const uint64_t bits = uint64_t{Get32(in, at)} | (uint64_t{Get32(in, at + 4)} << 32);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    switch (layout.bitsPerSample) {
        case 8:
            return (static_cast<int>(in[at]) - 128) / 128.0;
        case 16:
            return static_cast<int16_t>(Get16(in, at)) / 32768.0;
        case 24: {
            const uint32_t raw =
                uint32_t{in[at]} << 8 | uint32_t{in[at + 1]} << 16 | uint32_t{in[at + 2]} << 24;
            return static_cast<int32_t>(raw) / 2147483648.0;  // the 24 bits at the top of 32
        }
        default:
            return static_cast<int32_t>(Get32(in, at)) / 2147483648.0;
    }
}

// One sample of `level` onto the end of `out`, laid out as `layout`.
void PutSample(double level, const PcmLayout& layout, std::vector<uint8_t>& out) {
    uint64_t bits = 0;
    if (layout.kind == SampleKind::Float) {
        if (layout.bitsPerSample == 32) {
            const float value = static_cast<float>(level);
            uint32_t word;
            std::memcpy(&word, &value, sizeof word);
            bits = word;
        } else {
            std::memcpy(&bits, &level, sizeof bits);
        }
    } else {
        const double scale = std::ldexp(1.0, layout.bitsPerSample - 1);
        const double most = scale - 1;
        const double scaled = std::isnan(level) ? 0.0 : std::round(level * scale);
        const auto value = static_cast<int64_t>(std::clamp(scaled, -scale, most));
        bits = static_cast<uint64_t>(layout.bitsPerSample == 8 ? value + 128 : value);
    }
    for (unsigned byte = 0; byte < layout.bitsPerSample / 8u; ++byte)
        out.push_back(static_cast<uint8_t>(bits >> (8 * byte)));
}

uint8_t ToRenderSample(double level) {
    const double value = 128.0 + 128.0 * level + 0.5;
    if (std::isnan(value)) return 128;
    if (value <= 0.0) return 0;
    if (value >= 255.0) return 255;
    return static_cast<uint8_t>(value);  // in 0..255: truncation is the floor
}

}  // namespace

bool IsMixable(const PcmLayout& layout) {
    if (layout.channels == 0 || layout.channels > MaxMixedChannels) return false;
    const uint16_t bits = layout.bitsPerSample;
    if (layout.kind == SampleKind::Float) return bits == 32 || bits == 64;
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

void AppendMixedDown(std::span<const uint8_t> frames, const PcmLayout& layout, Audio& audio) {
    const size_t sampleBytes = layout.bitsPerSample / 8u;
    const size_t frameBytes = layout.channels * sampleBytes;
    const size_t count = frames.size() / frameBytes;
    const std::array<SideWeights, MaxMixedChannels> weights = ChannelWeights(layout);
    const size_t first = audio.channel[0].size();
    audio.channel[0].resize(first + count, 128);
    audio.channel[1].resize(first + count, 128);
    for (size_t i = 0; i < count; ++i) {
        double left = 0, right = 0;
        for (size_t c = 0; c < layout.channels; ++c) {
            const double level = SampleLevel(frames, i * frameBytes + c * sampleBytes, layout);
            // Skipping a zero share keeps a NaN or an infinity of a left-out channel out of the
            // mix.
            if (weights[c].left != 0) left += weights[c].left * level;
            if (weights[c].right != 0) right += weights[c].right * level;
        }
        audio.channel[0][first + i] = ToRenderSample(left);
        audio.channel[1][first + i] = ToRenderSample(right);
    }
}

void AppendConverted(std::span<const uint8_t> frames, const PcmLayout& from, const PcmLayout& to,
                     std::vector<uint8_t>& out) {
    const size_t sampleBytes = from.bitsPerSample / 8u;
    const size_t samples = frames.size() / (from.channels * sampleBytes) * from.channels;
    out.reserve(out.size() + samples * (to.bitsPerSample / 8u));
    for (size_t i = 0; i < samples; ++i)
        PutSample(SampleLevel(frames, i * sampleBytes, from), to, out);
}

}  // namespace hostsim
