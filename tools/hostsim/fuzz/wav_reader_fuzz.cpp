// The fuzz target: DecodeWav on any bytes. Besides the sanitizers' own checks it holds the parser
// to its promises: a file is either played, with two channels of the same non-zero length at a
// rate it accepts, or refused with one printable line.
#include <cstdio>
#include <cstdlib>

#include "wav_reader.h"

namespace {

using hostsim::Audio;
using hostsim::DecodeWav;
using hostsim::DescribeWavFormat;
using hostsim::WavFormat;

void Require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "wav_reader_fuzz: broken promise: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto result = DecodeWav(std::span<const uint8_t>(data, size));
    if (result) {
        const Audio& audio = result->audio;
        const WavFormat& format = result->format;
        Require(audio.channel[0].size() == audio.channel[1].size(),
                "the two channels differ in length");
        Require(audio.SampleCount() > 0, "a played file has no samples");
        Require(format.channels >= 1 && format.channels <= 8,
                "a played file has 0 or more than 8 channels");
        Require(audio.SampleCount() <= size / (format.channels * format.bitsPerSample / 8u),
                "more sample frames than the file has bytes for");
        Require(audio.sampleRate == format.sampleRate && audio.sampleRate >= 1000 &&
                    audio.sampleRate <= 384000,
                "a played file has a rate outside 1000 to 384000 Hz");
        Require(!DescribeWavFormat(format).empty(), "a played file has no description");
    } else {
        Require(!result.error().empty(), "a refused file has no reason");
        for (const char c : result.error())
            Require(c >= 0x20 && c < 0x7F, "the reason is not one line of printable text");
    }
    return 0;
}
