// PCM from one layout into another of the same channels, as a stream of songs of different
// sample kinds plays on one output: each sample by the rules of pcm_mixdown.h, the values worked
// out by hand from them.
#include <gtest/gtest.h>

#include "testing/test_helpers.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

#include "tools/hostsim/songs/pcm_mixdown.h"
#include "wav_builder.h"

namespace {

using hostsim::PcmLayout;
using hostsim::SampleKind;

// The second number is the channel count and the third the bits per sample. Integer samples of 8
// bits are unsigned with 128 as silence, so 0 stands for the lowest level; the wider integers are
// signed.
constexpr PcmLayout Int8{SampleKind::Integer, 1, 8, 0};
constexpr PcmLayout Int16{SampleKind::Integer, 1, 16, 0};
constexpr PcmLayout Int24{SampleKind::Integer, 1, 24, 0};
constexpr PcmLayout Int32{SampleKind::Integer, 1, 32, 0};
constexpr PcmLayout Float32{SampleKind::Float, 1, 32, 0};
constexpr PcmLayout Float64{SampleKind::Float, 1, 64, 0};
constexpr PcmLayout StereoInt16{SampleKind::Integer, 2, 16, 0};
constexpr PcmLayout StereoFloat32{SampleKind::Float, 2, 32, 0};

// One conversion, with input and expected output both written as raw bytes. In the row from 16
// into 8 bits, -128 is half a step of 256, rounds away from zero to -1 and is stored as 127, while
// 127 falls short of half a step and gives 128.
struct ConvertCase {
    const char* name;
    PcmLayout from;
    // May end inside a frame: the stereo row holds 6 bytes at 4 a frame, so its last 2 must
    // produce nothing.
    std::vector<uint8_t> samples;
    PcmLayout to;
    std::vector<uint8_t> expected;
};

// Clipping by comparison alone would not catch this value, since each ordered comparison with it
// is false; hence its own row.
const float NotANumber = std::numeric_limits<float>::quiet_NaN();

// clang-format off
const ConvertCase ConvertCases[] = {
    {"16-bit into floats, every bit kept", Int16, Samples16({-32768, -1, 0, 1, 16384, 32767}), Float32,
     SamplesFloat({-1.0f, -1.0f / 32768, 0.0f, 1.0f / 32768, 0.5f, 32767.0f / 32768})},
    {"24-bit into floats, every bit kept", Int24, Samples24({-8388608, -1, 1, 8388607}), Float32,
     SamplesFloat({-1.0f, -1.0f / 8388608, 1.0f / 8388608, 8388607.0f / 8388608})},
    {"floats into 16 bits: rounded to the nearest, halves away from zero, clipped",
     Float32, SamplesFloat({0.5f, -1.0f, 1.0f, 1.5f, 3.0f / 65536, -3.0f / 65536, 1.0f / 65536 * 0.9f}), Int16,
     Samples16({16384, -32768, 32767, 32767, 2, -2, 0})},
    {"a float that is not a number into 16 bits: silence", Float32, SamplesFloat({NotANumber}), Int16,
     Samples16({0})},
    {"8-bit into 16 bits: the steps of 256", Int8, {0, 127, 128, 129, 255}, Int16,
     Samples16({-32768, -256, 0, 256, 32512})},
    {"16-bit into 8 bits, rounded", Int16, Samples16({-32768, -129, -128, 127, 128, 32767}), Int8,
     {0, 127, 127, 128, 129, 255}},
    {"32-bit into 16 bits, rounded", Int32, Samples32({65536 * 100 + 32768, -65536 * 100 - 32769, 2147483647}), Int16,
     Samples16({101, -101, 32767})},
    {"16-bit into 24 bits, every bit kept", Int16, Samples16({-32768, -1, 32767}), Int24,
     Samples24({-8388608, -256, 8388352})},
    {"doubles into floats", Float64, SamplesDouble({0.25, -0.75}), Float32, SamplesFloat({0.25f, -0.75f})},
    {"floats into doubles", Float32, SamplesFloat({0.25f}), Float64, SamplesDouble({0.25})},
    {"stereo frames in their order, a partial frame left out", StereoInt16,
     Samples16({16384, -16384, 8192}), StereoFloat32, SamplesFloat({0.5f, -0.5f})},
};
// clang-format on

void PrintTo(const ConvertCase& c, std::ostream* out) { *out << c.name; }

class PcmConverted : public testing::TestWithParam<ConvertCase> {};

TEST_P(PcmConverted, KeepsEachSampleAsNearAsTheLayoutHoldsIt) {
    const ConvertCase& c = GetParam();
    // The one byte also makes the first converted sample start at an odd offset in the vector.
    std::vector<uint8_t> out = {7};  // appended after what is there
    hostsim::AppendConverted(c.samples, c.from, c.to, out);
    std::vector<uint8_t> expected = {7};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    // Compares length and bits, with no tolerance for floats: a surplus sample, or -0.0 in place
    // of 0.0, fails.
    EXPECT_EQ(out, expected);
}

// Each row runs as a test of its own, so one failing conversion does not hide the others.
INSTANTIATE_TEST_SUITE_P(Layouts, PcmConverted, testing::ValuesIn(ConvertCases),
                         test_helpers::CaseName);

}  // namespace
