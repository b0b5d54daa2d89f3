// The WAV parser on files built field by field, and on the real sounds that Debian ships.
// Expected render samples come from the rule in wav_reader.h: 128 + 128 x level, rounded to the
// nearest with halves upwards, clipped to 0..255.
#include <gtest/gtest.h>

#include "testing/test_helpers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <limits>
#include <ostream>
#include <string>

#include "pipe_source.h"
#include "testing/program_run.h"
#include "wav_builder.h"
#include "tools/hostsim/songs/audio_file.h"
#include "tools/hostsim/songs/wav_reader.h"
#include "whole_song.h"

namespace {

using hostsim::DescribeWavFormat;
using hostsim::SampleKind;
using hostsim_test::DecodeWav;
using hostsim_test::ReadSong;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Infinity = std::numeric_limits<float>::infinity();

// The base that the bad cases bend: two stereo frames, 8 bytes of samples. The file is 52 bytes,
// and its RIFF size is 44: 4 for the form, 24 for the format chunk and 16 for the data chunk.
WavShape SoundStereo16() {
    WavShape shape;
    shape.data = Samples16({100, -100, 200, -200});
    return shape;
}

// Applies the change before the file is built, so sizes left at -1 follow the changed content. A
// case that wants a wrong size has to set that size itself.
std::vector<uint8_t> With(const std::function<void(WavShape&)>& bend) {
    WavShape shape = SoundStereo16();
    bend(shape);
    return BuildWav(shape);
}

// A plain format chunk (tag 1 or 3) or an extensible one (sub-format 1 or 3).
WavShape Plain(uint16_t tag, uint16_t channels, uint16_t bits, std::vector<uint8_t> data) {
    WavShape shape;
    shape.formatTag = tag;
    shape.channels = channels;
    shape.bitsPerSample = bits;
    shape.data = std::move(data);
    return shape;
}
WavShape Extensible(uint16_t subFormat, uint16_t channels, uint16_t bits,
                    std::vector<uint8_t> data) {
    WavShape shape = Plain(0xFFFE, channels, bits, std::move(data));
    // The tag alone does not make BuildWav write the extension; it does so from a format size of
    // 40 upwards.
    shape.fmtSize = 40;
    shape.subFormat = subFormat;
    return shape;
}
WavShape WithFmtSize(WavShape shape, uint32_t fmtSize) {
    // From 17 to 39 the builder fills the bytes after the first 16 with zeros, so 18 gives a plain
    // format followed by an extension size of 0.
    shape.fmtSize = fmtSize;
    return shape;
}
WavShape WithValidBits(WavShape shape, int validBits) {
    // Reaches the file only when the format chunk has 40 bytes or more, so the shape should come
    // from Extensible.
    shape.validBits = validBits;
    return shape;
}

// ---- Each layout on known values ----

struct LayoutCase {
    // Also what a failure prints for the case, through PrintTo.
    const char* name;
    WavShape shape;
    std::vector<uint8_t> channel0;  // render samples: unsigned 8-bit around 128
    std::vector<uint8_t> channel1;
};

// Mono files feed both channels the same samples.
LayoutCase Mono(const char* name, WavShape shape, std::vector<uint8_t> expected) {
    return {name, std::move(shape), expected, expected};
}

// These two lists must stay above LayoutCases: globals of one source file are initialised from top
// to bottom, and the table copies both while it is built.
const std::vector<float> FloatLevels = {-1.0f, -0.5f, -0.00390625f, 0.0f, 0.00390625f, 0.5f,
                                        1.0f,  1.5f,  -2.0f,        NaN,  Infinity,    -Infinity};
// -1/256 is 127.5, rounded up to 128; +1/256 is 128.5, rounded up to 129; 1.0 is 256, clipped.
const std::vector<uint8_t> FloatRender = {0, 64, 128, 128, 129, 192, 255, 255, 0, 128, 255, 0};

// Widening a float to a double is exact, and NaN and the infinities survive it, so the 64-bit
// cases can share FloatRender with the 32-bit ones.
std::vector<double> Doubles(const std::vector<float>& levels) {
    return {levels.begin(), levels.end()};
}

// The integer cases sit on both sides of a rounding boundary, where a reader that truncates or
// rounds halves downwards would be off by one. In the 16-bit stereo case, -257 is 126.996 and
// gives 127, and 256 is exactly 129. In the container case, -0x7FFFFF00 - 0x100 spells the lowest
// 32-bit value, because the literal 0x80000000 is unsigned and would not fit the list without
// narrowing.
const LayoutCase LayoutCases[] = {
    // 8-bit samples are already unsigned around 128.
    Mono("8-bit integer", Plain(1, 1, 8, {0, 1, 127, 128, 129, 255}), {0, 1, 127, 128, 129, 255}),
    {"8-bit integer, stereo keeps left then right",
     Plain(1, 2, 8, {10, 20, 30, 40}),
     {10, 30},
     {20, 40}},
    // 16-bit: s / 256 + 128; -129 is 127.496 and 127 is 128.496, both rounded down; -128 is 127.5,
    // rounded up.
    Mono("16-bit integer",
         Plain(1, 1, 16, Samples16({-32768, -129, -128, -1, 0, 127, 128, 16384, 32767})),
         {0, 127, 128, 128, 128, 128, 129, 192, 255}),
    {"16-bit integer, stereo",
     Plain(1, 2, 16, Samples16({16384, -16384, -257, 256})),
     {192, 127},
     {64, 129}},
    // 24-bit: s / 65536 + 128, the same boundaries 256 times further out.
    Mono("24-bit integer",
         Plain(1, 1, 24, Samples24({-8388608, -32769, -32768, 0, 32767, 32768, 4194304, 8388607})),
         {0, 127, 128, 128, 128, 129, 192, 255}),
    {"24-bit integer, stereo", Plain(1, 2, 24, Samples24({4194304, -4194304})), {192}, {64}},
    // 32-bit: s / 2^24 + 128.
    Mono("32-bit integer",
         Plain(1, 1, 32,
               Samples32({std::numeric_limits<int32_t>::min(), -8388609, -8388608, 0, 8388607,
                          8388608, 1 << 30, std::numeric_limits<int32_t>::max()})),
         {0, 127, 128, 128, 128, 129, 192, 255}),
    // Floats are levels already; beyond full scale they clip, NaN is silence.
    Mono("32-bit float", Plain(3, 1, 32, SamplesFloat(FloatLevels)), FloatRender),
    Mono("64-bit float", Plain(3, 1, 64, SamplesDouble(Doubles(FloatLevels))), FloatRender),
    {"32-bit float, stereo", Plain(3, 2, 32, SamplesFloat({0.5f, -0.5f})), {192}, {64}},
    Mono("32-bit float, with the 18-byte format chunk of float writers",
         WithFmtSize(Plain(3, 1, 32, SamplesFloat({0.25f})), 18), {160}),
    Mono("8-bit integer, a longer format chunk", WithFmtSize(Plain(1, 1, 8, {200}), 18), {200}),
    // The extensible form with each sub-format.
    Mono("extensible 8-bit integer", Extensible(1, 1, 8, {0, 200, 255}), {0, 200, 255}),
    {"extensible 16-bit integer", Extensible(1, 2, 16, Samples16({32767, -32768})), {255}, {0}},
    {"extensible 24-bit integer", Extensible(1, 2, 24, Samples24({-32769, 32768})), {127}, {129}},
    Mono("extensible 32-bit integer", Extensible(1, 1, 32, Samples32({1 << 30, -(1 << 30)})),
         {192, 64}),
    // 24 valid bits in a 32-bit container stand at its top, so they read as 32-bit samples.
    Mono("extensible 32-bit container of 24 valid bits",
         WithValidBits(
             Extensible(1, 1, 32,
                        Samples32({0x7FFFFF00, 0x40000000, -0x40000000, -0x7FFFFF00 - 0x100})),
             24),
         {255, 192, 64, 0}),
    Mono("extensible 32-bit float", Extensible(3, 1, 32, SamplesFloat(FloatLevels)), FloatRender),
    {"extensible 64-bit float", Extensible(3, 2, 64, SamplesDouble({0.5, -0.5})), {192}, {64}},
};

// GoogleTest finds this overload by the argument's type, and prints the name instead of the raw
// bytes of the struct.
void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

class DecodeWavLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(DecodeWavLayout, ConvertsLikeAPlayer) {
    const LayoutCase& c = GetParam();
    const auto result = DecodeWav(BuildWav(c.shape));
    // Stops the test here on an error, since the lines below look into the result.
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->audio.sampleRate, c.shape.sampleRate);
    EXPECT_EQ(result->format.channels, c.shape.channels);
    // The size of the container, not the valid bits: the case of 24 valid bits expects 32 here.
    EXPECT_EQ(result->format.bitsPerSample, c.shape.bitsPerSample);
    // The sub-format counts only under the extensible tag. A plain float shape still carries the
    // default subFormat of 1, which must not turn it into an integer format.
    EXPECT_EQ(result->format.kind,
              (c.shape.formatTag == 3 || (c.shape.formatTag == 0xFFFE && c.shape.subFormat == 3))
                  ? SampleKind::Float
                  : SampleKind::Integer);
    EXPECT_EQ(result->audio.channel[0], c.channel0);
    EXPECT_EQ(result->audio.channel[1], c.channel1);
}

INSTANTIATE_TEST_SUITE_P(EachLayout, DecodeWavLayout, testing::ValuesIn(LayoutCases),
                         test_helpers::CaseName);

// ---- The downmix of more than two channels ----

// A channel at level 0.5 alone: full share 192, a -3 dB share 128 + 64 x 0.7071 = 173.25, none 128.
struct MixCase {
    const char* name;
    uint16_t channels;
    int64_t mask;  // -1: a plain format chunk, which names no positions
    // Counted from 0 in stored order. The stored channels take the set bits of the mask from the
    // lowest up: mask 0x60F has the bits 0x1, 0x2, 0x4, 0x8, 0x200 and 0x400, so channel 4 is
    // 0x200, side left. In mask 0x107 channel 3 is 0x100, back centre, and in 0xB channel 2 is
    // 0x8, low frequency.
    size_t loud;   // the channel at level 0.5; the others are silent
    // A front channel keeps its full share, 192. A share of 173.25 rounds to 173, and a side that
    // gets nothing stays at 128.
    uint8_t left, right;
};

// clang-format off
const MixCase MixCases[] = {
    {"3 channels: the centre to both at -3 dB", 3, -1, 2, 173, 173},
    {"4 channels: back left", 4, -1, 2, 173, 128},
    {"4 channels: back right", 4, -1, 3, 128, 173},
    {"5 channels: the centre", 5, -1, 2, 173, 173},
    {"5 channels: back right", 5, -1, 4, 128, 173},
    {"5.1: front left at full level", 6, -1, 0, 192, 128},
    {"5.1: front right at full level", 6, -1, 1, 128, 192},
    {"5.1: the centre", 6, -1, 2, 173, 173},
    {"5.1: the low-frequency channel is left out", 6, -1, 3, 128, 128},
    {"5.1: back left", 6, -1, 4, 173, 128},
    {"5.1: back right", 6, -1, 5, 128, 173},
    {"6.1: back centre to both", 7, -1, 4, 173, 173},
    {"6.1: side left", 7, -1, 5, 173, 128},
    {"6.1: side right", 7, -1, 6, 128, 173},
    {"7.1: side left", 8, -1, 6, 173, 128},
    {"7.1: side right", 8, -1, 7, 128, 173},
    {"extensible 5.1 with side speakers (mask 0x60F): side left", 6, 0x60F, 4, 173, 128},
    {"extensible, mask front left, right, centre, back centre: back centre", 4, 0x107, 3, 173, 173},
    {"extensible, mask front left, right, low frequency: the low-frequency channel", 3, 0xB, 2, 128, 128},
    {"extensible, mask front left, right, top front left", 3, 0x1003, 2, 173, 128},
    {"extensible, mask naming fewer positions than channels: the third has none, goes to both", 4, 0x3, 2, 173, 173},
    {"extensible, mask naming fewer positions than channels: the second is still front right", 4, 0x3, 1, 128, 192},
    {"extensible, mask 0: the usual layout", 4, 0, 2, 173, 128},
    {"extensible stereo whatever its mask says: as stored", 2, 0x104, 1, 128, 192},
    {"extensible mono whatever its mask says: to both", 1, 0x1, 0, 192, 192},
};
// clang-format on

void PrintTo(const MixCase& c, std::ostream* out) { *out << c.name; }

class DecodeWavMix : public testing::TestWithParam<MixCase> {};

// Sounds one channel at a time, so the two outputs show directly which sides that position feeds
// and how strongly.
TEST_P(DecodeWavMix, FoldsEachPositionIntoLeftAndRight) {
    const MixCase& c = GetParam();
    std::vector<int16_t> frame(c.channels, 0);
    // 16384 of 32768 is level 0.5, and 16384 / 256 + 128 gives the 192 of a full share.
    frame[c.loud] = 16384;
    std::vector<int16_t> samples;
    // Three equal frames must give three equal samples. A reader that steps by a wrong frame size
    // would find the loud channel at another place in the second frame.
    for (int i = 0; i < 3; ++i) samples.insert(samples.end(), frame.begin(), frame.end());
    // A plain format chunk has no room for a mask, so the reader has to fall back on the usual
    // layout for the channel count.
    WavShape shape = c.mask < 0 ? Plain(1, c.channels, 16, Samples16(samples))
                                : Extensible(1, c.channels, 16, Samples16(samples));
    // Mask 0 must get through here: it is stored as a real 0, whereas the builder replaces a
    // negative mask with the usual one.
    if (c.mask >= 0) shape.channelMask = c.mask;
    const auto result = DecodeWav(BuildWav(shape));
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->audio.channel[0], std::vector<uint8_t>(3, c.left));
    EXPECT_EQ(result->audio.channel[1], std::vector<uint8_t>(3, c.right));
}

INSTANTIATE_TEST_SUITE_P(ByPosition, DecodeWavMix, testing::ValuesIn(MixCases),
                         test_helpers::CaseName);

// The single-channel cases cannot show how shares add up. Frame 1 gives 128 + 128 x 0.8536 =
// 237.25 on the left and 173.25 on the right; frame 2 gives 146.7 and 82.7, rounded to 147 and 83.
// At full scale each side adds 1 + 0.7071 + 0.7071 = 2.414, far past the range, so it clips to 255
// or 0.
TEST(DecodeWav, AddsTheSharesOfAFrameAndClipsTheSum) {
    // 5.1 frames: front left and centre at 0.5 (left 0.5 + 0.3536, right 0.3536); front left at
    // 0.5 against the centre at -0.5 (left 0.1464, right -0.3536); all at full scale, either way.
    const std::vector<int16_t> samples = {16384,  0,      16384,  0,      0,      0,      //
                                          16384,  0,      -16384, 0,      0,      0,      //
                                          32767,  32767,  32767,  32767,  32767,  32767,  //
                                          -32768, -32768, -32768, -32768, -32768, -32768};
    const auto result = DecodeWav(BuildWav(Plain(1, 6, 16, Samples16(samples))));
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->audio.channel[0], (std::vector<uint8_t>{237, 147, 255, 0}));
    EXPECT_EQ(result->audio.channel[1], (std::vector<uint8_t>{173, 83, 255, 0}));
}

// Covers the three wordings for the channel count: one channel fed to both sides, more than two
// mixed down, and plain stereo with no remark.
TEST(DecodeWav, DescribesTheFormatForTheUser) {
    const auto mono = DecodeWav(BuildWav(Plain(1, 1, 16, Samples16({0}))));
    EXPECT_EQ(DescribeWavFormat(mono->format),
              "1 channel (fed to both) of 16-bit integer PCM at 44100 Hz");
    // A 32-bit container with 24 valid bits, so that the text has to give both numbers; six zero
    // samples make one whole frame.
    WavShape surround = WithValidBits(Extensible(1, 6, 32, Samples32({0, 0, 0, 0, 0, 0})), 24);
    surround.sampleRate = 96000;
    const auto six = DecodeWav(BuildWav(surround));
    EXPECT_EQ(DescribeWavFormat(six->format),
              "6 channels (mixed down to two) of 32-bit integer PCM (24 bits used) at 96000 Hz");
    const auto floats = DecodeWav(BuildWav(Plain(3, 2, 64, SamplesDouble({0, 0}))));
    EXPECT_EQ(DescribeWavFormat(floats->format), "2 channels of 64-bit float at 44100 Hz");
}

TEST(DecodeWav, TakesAnyCommonRate) {
    for (const uint32_t rate :
         {8000u, 11025u, 22050u, 32000u, 44100u, 48000u, 88200u, 96000u, 176400u, 192000u}) {
        // Adds the rate to the message of a failure inside the loop, which would otherwise not
        // tell which round failed.
        SCOPED_TRACE(rate);
        WavShape shape = Plain(1, 1, 8, {128});
        shape.sampleRate = rate;
        const auto result = DecodeWav(BuildWav(shape));
        ASSERT_TRUE(result.has_value()) << result.error();
        // The rate comes back as stored: decoding does not resample.
        EXPECT_EQ(result->audio.sampleRate, rate);
    }
}

// ---- The chunks around the samples, and the sizes of streaming writers ----

struct ChunkCase {
    const char* name;
    // A function, so the file is built when its test runs and not while the table is being
    // initialised.
    std::function<std::vector<uint8_t>()> file;
    std::vector<uint8_t> channel0;  // of 8-bit mono samples, which pass unchanged
};

std::vector<uint8_t> Mono8(const std::function<void(WavShape&)>& bend) {
    // Three samples of one byte make the data size odd, which brings the pad byte into play.
    // Unbent, the file is 48 bytes with a RIFF size of 40.
    WavShape shape = Plain(1, 1, 8, {1, 2, 3});
    bend(shape);
    return BuildWav(shape);
}

std::vector<uint8_t> Concatenated(std::vector<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const std::vector<uint8_t>& part : parts)
        for (const uint8_t b : part) all.push_back(b);
    return all;
}

// clang-format off
const ChunkCase ChunkCases[] = {
    {"LIST of an odd size with its pad byte, fact, cue  and an unknown chunk before the samples",
     [] {
         return Mono8([](WavShape& s) {
             // LIST has 5 bytes and zzzz has 1, so each is followed by a pad byte. A reader that
             // forgot it would look for the next chunk header one byte too early.
             s.chunkBeforeData = Concatenated({Chunk("LIST", {'I', 'N', 'F', 'O', 'x'}), Chunk("fact", {3, 0, 0, 0}),
                                         Chunk("cue ", {0, 0, 0, 0}), Chunk("zzzz", {9})});
         });
     },
     {1, 2, 3}},
    {"an unknown chunk before the format",
     [] {
         std::vector<uint8_t> file = Mono8([](WavShape&) {});
         const std::vector<uint8_t> junk = Chunk("JUNK", {0, 0, 0});
         // Byte 12 is the first place after the RIFF tag, its size and the form. The shape has no
         // field for a chunk there, so the finished file is changed instead.
         file.insert(file.begin() + 12, junk.begin(), junk.end());
         // Brings the RIFF size up to date: 48 + 12 bytes make 60, less the 8 of the header is 52.
         // Setting the lowest byte alone is enough while the size stays below 256.
         file[4] = static_cast<uint8_t>(file.size() - 8);
         return file;
     },
     {1, 2, 3}},
    {"chunks after the samples", [] { return Mono8([](WavShape& s) { s.chunkAfterData = Chunk("LIST", {1, 2, 3}); }); }, {1, 2, 3}},
    {"samples of an odd size without the pad byte at the end of the file",
     [] { return Mono8([](WavShape& s) { s.padData = false; }); }, {1, 2, 3}},
    {"the same, with a RIFF size that counts the missing pad byte",
     [] {
         return Mono8([](WavShape& s) {
             s.padData = false;
             // Form 4, format chunk 24, data header 8, then 3 samples and the pad byte. This makes
             // 40, while 39 bytes follow, and the missing one must not count as a file cut short.
             s.riffSizeField = 4 + 24 + 8 + 4;
         });
     },
     {1, 2, 3}},
    {"bytes after the RIFF form, such as an appended tag",
     [] { return Concatenated({Mono8([](WavShape&) {}), {'T', 'A', 'G', 0, 0, 0, 0, 0, 0, 0}}); }, {1, 2, 3}},
    {"RIFF size 0 from a streaming writer", [] { return Mono8([](WavShape& s) { s.riffSizeField = 0; }); }, {1, 2, 3}},
    {"RIFF size 0xFFFFFFFF from a streaming writer",
     [] { return Mono8([](WavShape& s) { s.riffSizeField = 0xFFFFFFFF; }); }, {1, 2, 3}},
    {"RIFF and data sizes 0: the samples run to the end of the file",
     [] {
         return Mono8([](WavShape& s) {
             s.riffSizeField = 0;
             s.dataSizeField = 0;
             // With no size to end them, the samples run to the last byte, so a pad byte would be
             // read as a fourth sample. The streaming cases below leave it out for the same
             // reason.
             s.padData = false;
         });
     },
     {1, 2, 3}},
    {"RIFF and data sizes 0xFFFFFFFF", [] {
         return Mono8([](WavShape& s) {
             // As a 64-bit field this holds 4294967295 and not -1, so the builder writes it
             // instead of computing the size.
             s.riffSizeField = 0xFFFFFFFF;
             s.dataSizeField = 0xFFFFFFFF;
             s.padData = false;
         });
     },
     {1, 2, 3}},
    {"data size 0x7FFFF000 from a streaming writer: the samples run to the end of the file",
     [] {
         return Mono8([](WavShape& s) {
             // The 36 are the form (4), the format chunk (24) and the data header (8), so the RIFF
             // size agrees with the data size below.
             s.riffSizeField = 0x7FFFF000 + 36;
             s.dataSizeField = 0x7FFFF000;
             s.padData = false;
         });
     },
     {1, 2, 3}},
    {"data size 0x7FFFF000 in a sized form: the samples end with the form",
     [] {
         return Concatenated({Mono8([](WavShape& s) {
                            // The RIFF size stays the computed one, 4 + 24 + 8 + 3 = 39. It has to
                            // end the samples, or the four 9s appended behind the form would come
                            // out as sound.
                            s.dataSizeField = 0x7FFFF000;
                            s.padData = false;
                        }),
                        {9, 9, 9, 9}});
     },
     {1, 2, 3}},
    {"data size 0xFFFFFFFF in a sized form: the samples end with the form",
     [] {
         return Concatenated({Mono8([](WavShape& s) {
                            // The same limit for the other oversized value: the form's end at 39
                            // bytes decides, not the end of the file.
                            s.dataSizeField = 0xFFFFFFFF;
                            s.padData = false;
                        }),
                        {9, 9, 9, 9}});
     },
     {1, 2, 3}},
};
// clang-format on

void PrintTo(const ChunkCase& c, std::ostream* out) { *out << c.name; }

class DecodeWavChunks : public testing::TestWithParam<ChunkCase> {};

TEST_P(DecodeWavChunks, FindsTheSamples) {
    const ChunkCase& c = GetParam();
    // Built once, so that both reads below get the same bytes.
    const std::vector<uint8_t> file = c.file();
    const auto result = DecodeWav(file);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->audio.channel[0], c.channel0);
    EXPECT_EQ(result->warning, "");  // none of them is cut short
    // The same from a pipe, which tells no size and passes over the chunks by reading them.
    const auto piped = hostsim_test::ReadWholeWav(std::make_unique<PipeSource>(file, 5));
    ASSERT_TRUE(piped.has_value()) << piped.error();
    // The piped read must agree with the direct one in samples and in warning, although it cannot
    // look up where the file ends.
    EXPECT_EQ(piped->audio.channel[0], c.channel0);
    EXPECT_EQ(piped->warning, "");
}

INSTANTIATE_TEST_SUITE_P(AroundTheSamples, DecodeWavChunks, testing::ValuesIn(ChunkCases),
                         test_helpers::CaseName);

// Six bytes hold one frame of 4 and half of the next. With streaming sizes the end of the file may
// fall inside a frame, so the remainder is dropped without an error. When the header states those
// 6 bytes itself, the file is refused, as the half-frame case among the bad files shows.
TEST(DecodeWav, DropsThePartialFrameAtTheEndOfAStream) {
    WavShape shape = Plain(1, 2, 16, Samples16({16384, -16384, 1}));  // one frame and half of one
    shape.riffSizeField = 0xFFFFFFFF;
    shape.dataSizeField = 0xFFFFFFFF;
    const auto result = DecodeWav(BuildWav(shape));
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->audio.channel[0], std::vector<uint8_t>{192});
    EXPECT_EQ(result->audio.channel[1], std::vector<uint8_t>{64});
}

// ---- Bad files: one line that names the defect ----

struct BadWavCase {
    const char* name;
    std::function<std::vector<uint8_t>()> file;
    // The whole message, compared character by character: changing its wording or numbers in the
    // reader means changing it here too.
    const char* error;
};

// Takes bytes off the end and leaves the size fields alone, so they then count more than is there.
// The count to remove must not exceed the file size, because the unsigned subtraction would wrap
// round.
std::vector<uint8_t> Cut(std::vector<uint8_t> file, size_t remove) {
    file.resize(file.size() - remove);
    return file;
}

// Each case keeps the rest of the file consistent enough for the reader to reach the intended
// defect. In the cut file, 10 bytes go from 52, so 34 follow the 8-byte header that counts 44.
// With the RIFF size at 40 nothing is missing from the file, but the data chunk needs 44 and so
// crosses the end of the form.
const BadWavCase BadWavCases[] = {
    {"empty", [] { return std::vector<uint8_t>{}; }, "the file is empty"},
    {"shorter than a RIFF header",
     [] { return std::vector<uint8_t>{'R', 'I', 'F', 'F', 4, 0, 0, 0}; },
     "the file is 8 bytes, too short for a RIFF header"},
    {"big-endian RIFX", [] { return With([](WavShape& s) { s.riff[3] = 'X'; }); },
     "not a RIFF file (it starts with \"RIFX\")"},
    {"not a WAVE form",
     [] {
         return With([](WavShape& s) {
             s.form[0] = 'A';
             s.form[1] = 'V';
             s.form[2] = 'I';
             s.form[3] = ' ';
         });
     },
     "a RIFF file of form \"AVI \", not \"WAVE\""},
    {"a RIFF size too small for its form",
     [] { return With([](WavShape& s) { s.riffSizeField = 2; }); },
     "its RIFF size of 2 bytes cannot hold the form \"WAVE\""},
    {"the file cut short (44 bytes counted, 34 there)",
     [] { return Cut(BuildWav(SoundStereo16()), 10); },
     "the file is cut short: its RIFF header counts 44 bytes, 34 follow it"},
    {"the samples past the RIFF form's end",
     [] { return With([](WavShape& s) { s.riffSizeField = 40; }); },
     "its \"data\" chunk of 8 bytes runs past the end of its RIFF form"},
    {"no chunks at all",
     [] {
         return With([](WavShape& s) {
             s.writeFormat = false;
             s.writeData = false;
         });
     },
     "it has no \"fmt \" chunk"},
    {"a chunk header cut short",
     [] {
         return With([](WavShape& s) {
             s.writeData = false;
             // Five bytes of a header, placed right behind the format chunk: 12 + 24 gives byte
             // 36. The computed RIFF size includes them, so the file as a whole does not count as
             // cut short.
             s.chunkBeforeData = {'d', 'a', 't', 'a', 8};
         });
     },
     "the chunk header at byte 36 is cut short: 5 bytes of 8"},
    {"samples before the format", [] { return With([](WavShape& s) { s.dataFirst = true; }); },
     "its \"data\" chunk comes before any \"fmt \" chunk"},
    {"format but no samples", [] { return With([](WavShape& s) { s.writeData = false; }); },
     "it has no \"data\" chunk"},
    {"format chunk too short", [] { return With([](WavShape& s) { s.fmtSize = 14; }); },
     "its \"fmt \" chunk is 14 bytes, too short for a format (16)"},
    {"compressed (ADPCM)", [] { return With([](WavShape& s) { s.formatTag = 2; }); },
     "format tag 2 is not played: only integer PCM (1), float (3) and extensible (65534)"},
    {"MPEG layer 3 in a WAVE form", [] { return With([](WavShape& s) { s.formatTag = 0x55; }); },
     "format tag 85 is not played: only integer PCM (1), float (3) and extensible (65534)"},
    {"extensible, format chunk too short for its tag",
     [] {
         return With([](WavShape& s) {
             s.formatTag = 0xFFFE;
             // Below 40 the builder writes no extension, so the tag promises fields that the chunk
             // has no room for.
             s.fmtSize = 18;
         });
     },
     "its extensible \"fmt \" chunk is 18 bytes, too short (40)"},
    {"extensible, an extension too short",
     [] {
         return With([](WavShape& s) {
             s.formatTag = 0xFFFE;
             s.fmtSize = 40;
             // The 24 bytes after the basic format are all there; the size field alone denies
             // them, and the reader has to check that as well as the chunk size.
             s.extensionSize = 0;
         });
     },
     "its extensible \"fmt \" chunk gives its extension 0 bytes, too few (22)"},
    {"extensible, ADPCM inside",
     [] {
         return With([](WavShape& s) {
             s.formatTag = 0xFFFE;
             s.fmtSize = 40;
             s.subFormat = 2;
         });
     },
     "its extensible sub-format is format tag 2, neither integer PCM (1) nor float (3)"},
    {"extensible, a GUID of another family",
     [] {
         std::vector<uint8_t> file = With([](WavShape& s) {
             s.formatTag = 0xFFFE;
             s.fmtSize = 40;
         });
         // The format chunk's content starts at byte 20, after 12 bytes of RIFF header and 8 of
         // chunk header. The GUID stands 24 bytes into it, and its first field takes 4. The low
         // byte of the second field then changes 0000 to 0012, as in the message.
         file[20 + 24 + 4] = 0x12;  // the second field of the GUID
         return file;
     },
     "its extensible sub-format 00000001-0012-0010-8000-00AA00389B71 is not one of the WAVE format "
     "tags"},
    {"extensible, more valid bits than the container",
     [] {
         return With([](WavShape& s) {
             s.formatTag = 0xFFFE;
             s.fmtSize = 40;
             // Four more than the 16 bits of the container, which the shape leaves at its default.
             s.validBits = 20;
         });
     },
     "its extensible format gives 20 valid bits in samples of 16"},
    {"no channels", [] { return With([](WavShape& s) { s.channels = 0; }); },
     "its format has 0 channels"},
    {"nine channels", [] { return With([](WavShape& s) { s.channels = 9; }); },
     "9 channels; 1 to 8 are played"},
    {"12-bit integers", [] { return With([](WavShape& s) { s.bitsPerSample = 12; }); },
     "12-bit integer samples; 8, 16, 24 and 32 bits are played"},
    {"4-bit integers", [] { return With([](WavShape& s) { s.bitsPerSample = 4; }); },
     "4-bit integer samples; 8, 16, 24 and 32 bits are played"},
    {"16-bit floats", [] { return With([](WavShape& s) { s.formatTag = 3; }); },
     "16-bit float samples; 32 and 64 bits are played"},
    {"extensible 24-bit floats",
     [] {
         return With([](WavShape& s) {
             s.formatTag = 0xFFFE;
             s.fmtSize = 40;
             s.subFormat = 3;
             s.bitsPerSample = 24;
         });
     },
     "24-bit float samples; 32 and 64 bits are played"},
    {"rate 0", [] { return With([](WavShape& s) { s.sampleRate = 0; }); },
     "sample rate 0 Hz is outside 1000 to 384000 Hz"},
    {"rate too high", [] { return With([](WavShape& s) { s.sampleRate = 400000; }); },
     "sample rate 400000 Hz is outside 1000 to 384000 Hz"},
    {"block align of mono", [] { return With([](WavShape& s) { s.blockAlign = 2; }); },
     "block align 2 does not match 2 channels of 16 bits (4)"},
    {"block align of 24 bits padded to 32",
     [] {
         return With([](WavShape& s) {
             s.bitsPerSample = 24;
             // Two samples of 3 bytes make 6, while 8 would fit samples stored in 4 bytes each.
             // The 8 bytes of data would be a whole frame under that reading, so the block align
             // itself has to be checked.
             s.blockAlign = 8;
         });
     },
     "block align 8 does not match 2 channels of 24 bits (6)"},
    {"no samples", [] { return With([](WavShape& s) { s.data.clear(); }); },
     "its \"data\" chunk holds no samples"},
    {"a stream of less than one frame",
     [] {
         return With([](WavShape& s) {
             s.riffSizeField = 0;
             s.dataSizeField = 0;
             // Two bytes are half of a 4-byte frame. A stream drops its partial frame, which
             // leaves nothing here, so the message speaks of no samples and not of a broken frame.
             s.data = {1, 2};
         });
     },
     "its \"data\" chunk holds no samples"},
    {"half a sample frame", [] { return With([](WavShape& s) {
                                     // Three 16-bit samples in stereo: 6 bytes under a header that
                                     // states exactly 6, so this is an error and not the loose end
                                     // of a stream.
                                     s.data = Samples16({1, 2, 3});
                                 }); },
     "its \"data\" chunk of 6 bytes is not a whole number of 4-byte sample frames"},
    {"a chunk that runs past the end",
     [] {
         return With([](WavShape& s) {
             s.writeData = false;
             // The header claims 255 bytes and 2 follow. The RIFF size is computed from what is
             // really there, so the chunk is the first thing found wrong.
             s.chunkBeforeData = {'L', 'I', 'S', 'T', 0xFF, 0, 0, 0, 1, 2};
         });
     },
     "its \"LIST\" chunk of 255 bytes runs past the end of the file"},
    {"a format chunk that runs past the end",
     [] {
         return Cut(With([](WavShape& s) {
                        s.writeData = false;
                        // Size 0 sets no limit for the form. With the computed size of 28, the cut
                        // would show up first as a file shorter than its RIFF header says. Of the
                        // format's 16 bytes, 12 remain.
                        s.riffSizeField = 0;
                    }),
                    4);
     },
     "its \"fmt \" chunk of 16 bytes runs past the end of the file"},
};

void PrintTo(const BadWavCase& c, std::ostream* out) { *out << c.name; }

class DecodeWavBad : public testing::TestWithParam<BadWavCase> {};

TEST_P(DecodeWavBad, RefusesWithOneLine) {
    const BadWavCase& c = GetParam();
    const auto result = DecodeWav(c.file());
    // Must hold before the error is read below, as a result that has a value carries no error.
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.error);
    // Holds the message to a single line, also for those cases that quote bytes from the file.
    EXPECT_EQ(result.error().find('\n'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(EachDefect, DecodeWavBad, testing::ValuesIn(BadWavCases),
                         test_helpers::CaseName);

// ---- WAV files as hostsim opens them ----

TEST(OpenAudioFile, RefusesAFileThatIsNotThere) {
    const auto result = hostsim::OpenAudioFile("no such folder\\no such file.wav");
    ASSERT_FALSE(result.has_value());
    // The message leaves out the path.
    EXPECT_EQ(result.error(), "cannot be opened");
}

// ---- Real files: the speaker-test sounds of Debian's alsa-utils (16-bit mono at 48 kHz) ----

const char DebianSounds[] = "Z:\\usr\\share\\sounds\\alsa\\";  // Wine's drive Z: is the Linux root

// Checks the whole way from a path to the render samples against a second, simpler decoder written
// out below, on files that the builder did not make.
TEST(OpenAudioFile, PlaysDebiansSpeakerTestSounds) {
    const char* names[] = {"Front_Center", "Front_Left", "Front_Right", "Noise",     "Rear_Center",
                           "Rear_Left",    "Rear_Right", "Side_Left",   "Side_Right"};
    // One file stands for the whole set: if Noise.wav gives no bytes, the test is skipped. If it
    // is there, the others must be too, since an empty one fails the size check in the loop.
    if (ReadFileBytes(std::string(DebianSounds) + "Noise.wav").empty())
        GTEST_SKIP() << "Debian's sounds are not at " << DebianSounds
                     << " (scripts/install-deps installs alsa-utils)";
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string path = std::string(DebianSounds) + name + ".wav";
        const std::vector<uint8_t> bytes = ReadFileBytes(path);
        // These files have the 44-byte header of a plain PCM file: the samples start at byte 44.
        ASSERT_GT(bytes.size(), 44u);
        // The byte offsets below hold only for this layout. With another chunk before the samples,
        // the test stops here instead of comparing the wrong bytes.
        ASSERT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
        // Puts the little-endian data size together and halves it, as each mono sample takes 2
        // bytes. The widening to size_t comes before the shifts, so that a high top byte cannot
        // run into the sign of an int.
        const size_t count = (size_t{bytes[40]} | size_t{bytes[41]} << 8 | size_t{bytes[42]} << 16 |
                              size_t{bytes[43]} << 24) /
                             2;
        // Keeps the loop inside the file: its last read is at 45 + 2 x (count - 1), one below 44 +
        // 2 x count.
        ASSERT_LE(44 + 2 * count, bytes.size());

        const auto result = ReadSong(path);
        ASSERT_TRUE(result.has_value()) << result.error();
        EXPECT_EQ(result->description, "1 channel (fed to both) of 16-bit integer PCM at 48000 Hz");
        // An assertion, because the loop indexes the decoded channel up to count.
        ASSERT_EQ(result->audio.SampleCount(), count);
        EXPECT_EQ(result->audio.channel[0], result->audio.channel[1]);
        // Mismatches are counted and reported once, so a wrong conversion does not print a failure
        // for each of thousands of samples.
        size_t wrong = 0, audible = 0;
        for (size_t i = 0; i < count; ++i) {
            // The two bytes give 0 to 65535, and the cast restores the sign: 00 80 is 32768 and
            // becomes -32768.
            const int s = static_cast<int16_t>(bytes[44 + 2 * i] | bytes[45 + 2 * i] << 8);
            // The shift rounds downwards for negative numbers too, so adding 128 first rounds to
            // the nearest with halves upwards. -129 gives -1 >> 8 = -1 and so 127; -128 gives 0
            // and so 128; 32767 gives 128 + 128 = 256, clipped to 255. A division by 256 would
            // round towards zero and make 128 of -129.
            const int expected =
                std::min(255, ((s + 128) >> 8) + 128);  // s / 256 + 128, rounded, clipped
            wrong += result->audio.channel[0][i] != expected;
            audible += expected != 128;
        }
        EXPECT_EQ(wrong, 0u);
        // More than a tenth of the samples must differ from 128, because on a silent file a reader
        // that returned silence would pass as well.
        EXPECT_GT(audible, count / 10) << "a sound of mostly silence";
    }
}

}  // namespace
