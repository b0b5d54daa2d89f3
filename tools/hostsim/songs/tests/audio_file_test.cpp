// Audio files as hostsim reads them: songs through the system's decoders against the WAV files
// they were made from (make_songs.sh), exactly for FLAC, loosely for MP3 and AAC, whose decoders
// depend on what is installed and whose encoder delay and padding change the length.
#include <gtest/gtest.h>

#include "testing/test_helpers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

#include "tools/hostsim/tests/songs.h"
#include "whole_song.h"

namespace {

using hostsim::Audio;
using hostsim_test::ReadSong;

struct LosslessCase {
    const char* name;
    const char* file;
    const char* reference;        // the WAV file it was made from
    const char* referenceFormat;  // as our WAV reader describes it
};

// clang-format off
const LosslessCase LosslessCases[] = {
    {"16-bit stereo FLAC", "levels.flac", "levels.wav", "2 channels of 16-bit integer PCM at 44100 Hz"},
    {"24-bit mono FLAC", "mono24.flac", "mono24.wav", "1 channel (fed to both) of 24-bit integer PCM at 48000 Hz"},
    {"5.1 FLAC mixed down", "surround.flac", "surround.wav",
     "6 channels (mixed down to two) of 16-bit integer PCM at 44100 Hz"},
};
// clang-format on

void PrintTo(const LosslessCase& c, std::ostream* out) { *out << c.name; }

class LosslessSong : public testing::TestWithParam<LosslessCase> {};

TEST_P(LosslessSong, GivesTheSamplesOfItsWavFile) {
    const LosslessCase& c = GetParam();
    const auto reference = ReadSong(SongPath(c.reference));
    ASSERT_TRUE(reference.has_value()) << reference.error();
    EXPECT_EQ(reference->description,
              c.referenceFormat);  // read by our own parser, not the system's
    const auto decoded = ReadSong(SongPath(c.file));
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    const std::string channels =
        std::string(c.referenceFormat).substr(0, std::string(c.referenceFormat).find(" of "));
    EXPECT_EQ(decoded->description.rfind(channels + " ", 0), 0u) << decoded->description;
    EXPECT_NE(decoded->description.find(" Hz, decoded by the system to "), std::string::npos)
        << decoded->description;
    EXPECT_EQ(decoded->audio.sampleRate, reference->audio.sampleRate);
    EXPECT_EQ(FirstDifference(decoded->audio, reference->audio), "");
}

INSTANTIATE_TEST_SUITE_P(Songs, LosslessSong, testing::ValuesIn(LosslessCases),
                         test_helpers::CaseName);

// The largest distance from the zero line (128) of channel `c` in samples [begin, end).
int Peak(const Audio& audio, size_t c, size_t begin, size_t end) {
    int peak = 0;
    for (size_t i = begin; i < std::min(end, audio.SampleCount()); ++i)
        peak = std::max(peak, std::abs(audio.channel[c][i] - 128));
    return peak;
}

struct LossyCase {
    const char* name;
    const char* file;  // made from levels.wav
};

const LossyCase LossyCases[] = {
    {"MP3", "levels.mp3"},
    {"AAC in M4A", "levels.m4a"},
    {"WMA", "levels.wma"},
};

void PrintTo(const LossyCase& c, std::ostream* out) { *out << c.name; }

class LossySong : public testing::TestWithParam<LossyCase> {};

// levels.wav is 1 s of a tone at half scale (left) and a quarter (right), then 1 s of silence.
// Its decoded copy may be longer by the encoder's delay and padding, and its tone may be shifted
// by the delay; both stay well under a tenth of a second.
TEST_P(LossySong, KeepsTheLengthAndWhereItIsLoud) {
    const LossyCase& c = GetParam();
    const auto decoded = ReadSong(SongPath(c.file));
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    EXPECT_EQ(decoded->description.rfind("2 channels ", 0), 0u) << decoded->description;
    const Audio& audio = decoded->audio;
    ASSERT_EQ(audio.sampleRate, 44100u);
    const size_t second = 44100, slack = second / 10;
    EXPECT_GE(audio.SampleCount(), 2 * second - slack);
    EXPECT_LE(audio.SampleCount(), 2 * second + slack);
    // Half scale is 64 steps from the zero line, a quarter 32.
    EXPECT_NEAR(Peak(audio, 0, slack, second - slack), 64, 4);
    EXPECT_NEAR(Peak(audio, 1, slack, second - slack), 32, 3);
    for (size_t at = slack; at + 512 <= second - slack; at += 512) {
        SCOPED_TRACE("the tone's frame at sample " + std::to_string(at));
        ASSERT_GE(Peak(audio, 0, at, at + 512), 58);
        ASSERT_GE(Peak(audio, 1, at, at + 512), 27);
    }
    EXPECT_LE(Peak(audio, 0, second + slack, 2 * second - slack), 1);
    EXPECT_LE(Peak(audio, 1, second + slack, 2 * second - slack), 1);
}

INSTANTIATE_TEST_SUITE_P(Songs, LossySong, testing::ValuesIn(LossyCases), test_helpers::CaseName);

// The first sample whose distance from the zero line is at least 8 steps, in channel 0.
size_t FirstLoud(const Audio& audio) {
    for (size_t i = 0; i < audio.SampleCount(); ++i)
        if (std::abs(audio.channel[0][i] - 128) >= 8) return i;
    return audio.SampleCount();
}

struct StartCase {
    const char* name;
    const char* file;  // made from levels.wav
    bool exactLength;  // it ends where the WAV file does
};

const StartCase StartCases[] = {
    {"MP3, whose encoder's tag gives its priming and padding", "levels.mp3", true},
    {"AAC in M4A, whose edit list gives its priming", "levels.m4a", false},
    {"FLAC", "levels.flac", true},
};

void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

class SongStart : public testing::TestWithParam<StartCase> {};

// The decoded song begins where its WAV file does: the encoder's priming, which the decoder gives
// as near-silence before the song, is not heard, nor heard as a gap between two songs of a
// playlist. An MP3's padding goes too, so that it ends where the WAV file does.
TEST_P(SongStart, WhereItsWavFileStarts) {
    const StartCase& c = GetParam();
    const auto reference = ReadSong(SongPath("levels.wav"));
    ASSERT_TRUE(reference.has_value()) << reference.error();
    const auto decoded = ReadSong(SongPath(c.file));
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    const size_t start = FirstLoud(reference->audio);
    ASSERT_LT(start, 10u);
    EXPECT_LE(FirstLoud(decoded->audio), start + 2);
    EXPECT_GE(FirstLoud(decoded->audio) + 2, start);
    if (c.exactLength) {
        EXPECT_EQ(decoded->audio.SampleCount(), reference->audio.SampleCount());
    }
}

INSTANTIATE_TEST_SUITE_P(Songs, SongStart, testing::ValuesIn(StartCases), test_helpers::CaseName);

// The first half of the MP3 file, as a download cut short leaves it: what it holds is played.
TEST(CutSong, PlaysWhatItHolds) {
    std::vector<uint8_t> bytes;
    if (std::FILE* file = std::fopen(SongPath("levels.mp3").c_str(), "rb")) {
        uint8_t buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + got);
        std::fclose(file);
    }
    ASSERT_GT(bytes.size(), 10000u);
    bytes.resize(bytes.size() / 2);
    const std::string path = Joined(FreshFolder("cut_song"), "half.mp3");
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        std::fclose(file);
    }
    const auto decoded = ReadSong(path);
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    // Half of its 2 s, the tone in the first 0.9 s of them.
    EXPECT_NEAR(decoded->audio.Seconds(), 1.0, 0.1);
    EXPECT_NEAR(Peak(decoded->audio, 0, 4410, 39690), 64, 4);
}

}  // namespace
