// The WAV parser: turns the bytes of a RIFF "WAVE" file into the host's audio. It works on a byte
// span and calls nothing of the platform, so that it runs the same under a fuzzer on Linux.
//
// What it plays
//   format tag 1 (integer PCM)   8 (unsigned), 16, 24 or 32 bits per sample
//   format tag 3 (IEEE float)    32 or 64 bits per sample
//   tag 0xFFFE (extensible)      either of those as its sub-format; the channel mask places the
//                                channels, and samples are read at their container size
//   1 to 8 channels, 1000 to 384000 samples a second (8 to 192 kHz and more).
//
// The file, byte order little-endian throughout:
//   OFFSET  SIZE  DESCRIPTION
//   0       4     "RIFF"
//   4       4     bytes that follow; 0 or 0xFFFFFFFF (left by streaming writers): up to the file's end
//   8       4     "WAVE"
//   12      ...   chunks: a 4-byte tag, a 4-byte size, the body, a pad byte when the size is odd
// The "fmt " chunk comes before the "data" chunk; all other chunks (LIST, fact, cue , ...) are
// skipped, and so are bytes after the form. A form that runs past the end of the file is cut
// short and refused, unless all it lacks is the pad byte of its last chunk. A "data" size of
// 0xFFFFFFFF, or of 0 in a file whose RIFF size is 0 or 0xFFFFFFFF, means "up to the end of the
// form", and a partial sample frame at that end is dropped.
//
// The "fmt " chunk:
//   OFFSET  SIZE  DESCRIPTION
//   0       2     format tag
//   2       2     channels
//   4       4     samples a second
//   8       4     bytes a second (not used)
//   12      2     block align: bytes of one frame, channels x bits / 8
//   14      2     bits per sample (the container size for the extensible form)
//   16      2     extension size: at least 22 for the extensible form        (extensible only:)
//   18      2     valid bits of each sample, at most the container size; 0 means all of them
//   20      4     channel mask: one bit a speaker position, channels in bit order
//   24      16    sub-format GUID: its first two bytes are the format tag (1 or 3)
//
// The conversion to the host's samples is the one a player makes: each sample as a fraction of
// full scale (an integer s of b bits is s / 2^(b-1), 8-bit ones (u - 128) / 128; a float as
// stored), mixed down to left and right (below), then 128 + 128 x level, rounded to the nearest
// (halves upwards), clipped to 0..255. So 16-bit -32768 gives 0, -129 gives 127, -128 and 0
// give 128, 128 gives 129, and 32767 gives 255 (256 clipped). A frame whose mix is not a number
// (a NaN float) gives 128.
//
// The downmix: one channel feeds both sides; two are left and right as stored. From three on each
// channel has a speaker position, taken from the extensible form's channel mask (the lowest set
// bit for the first channel, and so on) or, without one, from the usual layout for the count:
//   3: FL FR FC          4: FL FR BL BR            5: FL FR FC BL BR
//   6: FL FR FC LFE BL BR (5.1)   7: FL FR FC LFE BC SL SR (6.1)   8: FL FR FC LFE BL BR SL SR (7.1)
// Front left and front right go to their side at full level; every other position goes at -3 dB
// (x 0.7071) to the side it lies on, or to both sides when it lies in the middle (centres, and
// channels the mask leaves without a position); the low-frequency channel is left out. The sums
// are clipped as above, not scaled down: as a player's mix of loud surround material, they clip.
//
// Anything else is refused with one line that says what is wrong; nothing is guessed.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "audio.h"
#include "result.h"

namespace hostsim {

enum class SampleKind : uint8_t { Integer, Float };

struct WavFormat {
    uint16_t formatTag = 0;      // as stored: 1, 3 or 0xFFFE
    SampleKind kind = SampleKind::Integer;
    uint16_t channels = 0;
    uint16_t bitsPerSample = 0;  // bits each sample takes in the file
    uint16_t validBits = 0;      // meaningful bits of each sample: bitsPerSample unless the extensible form says fewer
    uint32_t sampleRate = 0;
    uint32_t channelMask = 0;    // speaker positions of the extensible form; 0: none given
};

struct WavAudio {
    Audio audio;
    WavFormat format;  // of the file
};

// The file's audio, or one line that says what is wrong with it.
result::Result<WavAudio> DecodeWav(std::span<const uint8_t> file);

// "6 channels (mixed down to two) of 24-bit integer PCM at 48000 Hz", for the user.
std::string DescribeWavFormat(const WavFormat& format);

}  // namespace hostsim
