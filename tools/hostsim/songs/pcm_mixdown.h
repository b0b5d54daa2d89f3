// Interleaved PCM frames into the host's audio: the conversion and the downmix that every source
// shares, the WAV reader's and the system decoder's. Calls nothing of the platform.
//
// The conversion is the one a player makes: each sample as a fraction of full scale (an integer s
// of b bits is s / 2^(b-1), 8-bit ones (u - 128) / 128; a float as stored), mixed down to left
// and right (below), then 128 + 128 x level, rounded to the nearest (halves upwards), clipped to
// 0..255. So 16-bit -32768 gives 0, -129 gives 127, -128 and 0 give 128, 128 gives 129, and
// 32767 gives 255 (256 clipped). A frame whose mix is not a number (a NaN float) gives 128.
//
// The downmix: one channel feeds both sides; two are left and right as stored. From three on each
// channel has a speaker position, taken from the channel mask (the lowest set bit for the first
// channel, and so on) or, without one, from the usual layout for the count:
//   3: FL FR FC          4: FL FR BL BR            5: FL FR FC BL BR
//   6: FL FR FC LFE BL BR (5.1)   7: FL FR FC LFE BC SL SR (6.1)
//   8: FL FR FC LFE BL BR SL SR (7.1)
// Front left and front right go to their side at full level; every other position goes at -3 dB
// (x 0.7071) to the side it lies on, or to both sides when it lies in the middle (centres, and
// channels the mask leaves without a position); the low-frequency channel is left out. The sums
// are clipped as above, not scaled down: as a player's mix of loud surround material, they clip.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "audio.h"

namespace hostsim {

enum class SampleKind : uint8_t { Integer, Float };

constexpr uint16_t MaxMixedChannels = 8;

// How the frames are laid out: `channels` samples a frame, each `bitsPerSample` bits,
// little-endian.
struct PcmLayout {
    SampleKind kind = SampleKind::Integer;
    uint16_t channels = 0;       // 1 to MaxMixedChannels
    uint16_t bitsPerSample = 0;  // integer 8 (unsigned), 16, 24 or 32; float 32 or 64
    // One bit a speaker position, channels in bit order; 0: the usual layout.
    uint32_t channelMask = 0;
};

// Whether the frames of `layout` can be mixed down: a channel count and a sample size of those
// above.
bool IsMixable(const PcmLayout& layout);

// Appends the whole frames of `frames` to both channels of `audio`, mixed down and converted by
// the rules above; a partial frame at the end is left out. `layout` must be mixable.
void AppendMixedDown(std::span<const uint8_t> frames, const PcmLayout& layout, Audio& audio);

// Appends the whole frames of `frames`, of layout `from`, to `out` in layout `to`, which has as
// many channels: each sample as a fraction of full scale (as above) and back, an integer of b
// bits as that fraction x 2^(b-1) rounded to the nearest (halves away from zero) and clipped to
// its range, an 8-bit one stored with 128 added, a float as the fraction. Integers of up to 24
// bits into 32-bit floats, and any integer into a wider one, keep their every bit. Both layouts
// must be mixable.
void AppendConverted(std::span<const uint8_t> frames, const PcmLayout& from, const PcmLayout& to,
                     std::vector<uint8_t>& out);

}  // namespace hostsim
