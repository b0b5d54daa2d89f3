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
//   4       4     bytes that follow; 0 or 0xFFFFFFFF (left by streaming writers): up to the
//                 file's end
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
// The samples are converted and mixed down to the host's two channels by the rules in
// pcm_mixdown.h, the channel mask of the extensible form placing the channels.
//
// Anything else is refused with one line that says what is wrong; nothing is guessed.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "audio.h"
#include "pcm_mixdown.h"
#include "result.h"

namespace hostsim {

struct WavFormat {
    uint16_t formatTag = 0;  // as stored: 1, 3 or 0xFFFE
    SampleKind kind = SampleKind::Integer;
    uint16_t channels = 0;
    uint16_t bitsPerSample = 0;  // bits each sample takes in the file
    // Meaningful bits of each sample: bitsPerSample unless the extensible form says fewer.
    uint16_t validBits = 0;
    uint32_t sampleRate = 0;
    uint32_t channelMask = 0;  // speaker positions of the extensible form; 0: none given

    PcmLayout Layout() const { return {kind, channels, bitsPerSample, channelMask}; }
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
