// The shipped hostsim.exe against fixture plug-ins: what it says and how it ends when something
// is wrong, and the messages it sends when all is well.
#include <gtest/gtest.h>

#include "testing/test_helpers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ostream>

#include "run_hostsim.h"
#include "songs.h"
#include "tools/hostsim/songs/tests/wav_builder.h"
#include "tools/hostsim/songs/tests/whole_song.h"

namespace {

struct FailureCase {
    const char* name;
    std::vector<std::string> arguments;
    unsigned long exitCode;
    std::string error;  // the one line on stderr
};

TEST(Hostsim, RefusesWithOneLineAndItsExitStatus) {
    const std::string folder = FreshFolder("failures");
    const std::string notALibrary = folder + "\\not_a_library.dll";
    ASSERT_TRUE(WriteFileBytes(notALibrary, {'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't'}));
    const std::string bigEndian = folder + "\\big_endian.wav";
    WavShape rifx;
    rifx.riff[3] = 'X';
    rifx.data = Samples16({1, 2});
    ASSERT_TRUE(WriteFileBytes(bigEndian, BuildWav(rifx)));
    const std::string noSamples = folder + "\\no_samples.wav";
    WavShape empty;
    ASSERT_TRUE(WriteFileBytes(noSamples, BuildWav(empty)));
    const std::string twelveBits = folder + "\\twelve_bits.wav";
    WavShape twelve;
    twelve.bitsPerSample = 12;
    twelve.data = {1, 2, 3};
    ASSERT_TRUE(WriteFileBytes(twelveBits, BuildWav(twelve)));
    const std::string emptySong = folder + "\\empty.mp3";
    ASSERT_TRUE(WriteFileBytes(emptySong, {}));
    const std::string oneFrame = folder + "\\one_frame.wav";  // two samples a channel
    WavShape one;
    one.data = Samples16({1, 2, 3, 4});
    ASSERT_TRUE(WriteFileBytes(oneFrame, BuildWav(one)));

    const FailureCase cases[] = {
        {"unknown option",
         {"--colour"},
         2,
         "hostsim: unknown option --colour (hostsim --help shows the options)"},
        // A plug-in named is looked for from the current folder, and said so.
        {"missing plug-in",
         {"no_such_plugin.dll"},
         2,
         "hostsim: no plug-in at " + Joined(BinFolder(), "no_such_plugin.dll")},
        {"a folder", {folder}, 2, "hostsim: " + folder + " is a folder, not a plug-in"},
        {"no export",
         {"hostsim_fixture_no_export.dll"},
         2,
         "hostsim: " + Joined(BinFolder(), "hostsim_fixture_no_export.dll") +
             " has no export JukoraPluginMain: it is not a plug-in of this protocol"},
        {"record of the wrong size",
         {"hostsim_fixture_wrong_size.dll"},
         2,
         "hostsim: the registration record says it is 120 bytes; the layout has 124"},
        {"wrong header numbers",
         {"hostsim_fixture_wrong_header.dll"},
         2,
         "hostsim: the registration header carries the numbers 9 and 5; the layout has 10 and 5"},
        {"no registration",
         {"hostsim_fixture_no_registration.dll"},
         2,
         "hostsim: the plug-in sent no registration: it did not call the host procedure during "
         "\"init\""},
        {"missing WAV file",
         {"--wav", folder + "\\none.wav", "hostsim_fixture_sound.dll"},
         2,
         "hostsim: " + folder + "\\none.wav: cannot be opened"},
        {"missing song",
         {"--audio", folder + "\\none.mp3", "hostsim_fixture_sound.dll"},
         2,
         "hostsim: " + folder + "\\none.mp3: cannot be opened"},
        {"empty song",
         {"--audio", emptySong, "hostsim_fixture_sound.dll"},
         2,
         "hostsim: " + emptySong + ": the file is empty"},
        {"big-endian WAV file",
         {"--wav", bigEndian, "hostsim_fixture_sound.dll"},
         2,
         "hostsim: " + bigEndian + ": not a RIFF file (it starts with \"RIFX\")"},
        {"WAV file without samples",
         {"--wav", noSamples, "hostsim_fixture_sound.dll"},
         2,
         "hostsim: " + noSamples + ": its \"data\" chunk holds no samples"},
        {"WAV file of 12-bit samples",
         {"--wav", twelveBits, "hostsim_fixture_sound.dll"},
         2,
         "hostsim: " + twelveBits + ": 12-bit integer samples; 8, 16, 24 and 32 bits are played"},
        // 0.1 s of the test signal at 44100 Hz is 4410 samples: 9 frames of 512.
        {"frames past the song's end",
         {"--fast", "--seconds", "0.1", "--frames", folder + "\\frames", "--save", "9999,1,10",
          "hostsim_fixture_sound.dll"},
         2,
         "hostsim: --save asks for frames 10, 9999, but the test signal has 9 frames"},
        {"a frame past a song's end",
         {"--fast", "--wav", oneFrame, "--strip", folder + "\\strip.png", "--save", "2",
          "hostsim_fixture_sound.dll"},
         2,
         "hostsim: --save asks for frame 2, but one_frame.wav has 1 frame"},
        {"animation in a missing folder",
         {"--fast", "--seconds", "0.1", "--animation", folder + "\\missing\\a.png",
          "hostsim_fixture_sound.dll"},
         2,
         "hostsim: cannot create " + folder + "\\missing\\a.png"},
        {"animation rate out of range",
         {"--animation", "a.png", "--fps", "61"},
         2,
         "hostsim: --fps needs a whole number of frames a second from 1 to 60, not \"61\" (hostsim "
         "--help shows the "
         "options)"},
        {"instance refused",
         {"--fast", "--seconds", "0.1", "hostsim_fixture_refuses_instance.dll"},
         1,
         "hostsim: the plug-in refused to create an instance: its handler answered \"init\" with "
         "-108 (no memory)"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const HostsimRun run = RunHostsim(c.arguments);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(Lines(run.errors), std::vector<std::string>{c.error});
    }

    // Nothing was saved for the frames past the end, not even their folder.
    for (const char* name : {"\\frames", "\\strip.png"})
        EXPECT_EQ(GetFileAttributesA((folder + name).c_str()), INVALID_FILE_ATTRIBUTES) << name;

    SCOPED_TRACE("a file that is no library");
    const HostsimRun run = RunHostsim({notALibrary});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 2u);
    const std::vector<std::string> errors = Lines(run.errors);
    ASSERT_EQ(errors.size(), 1u) << run.errors;
    EXPECT_EQ(errors[0].rfind("hostsim: cannot load " + notALibrary + ": ", 0), 0u) << errors[0];
}

// A download cut short: the whole frames it holds play, after one warning, and the run ends well.
TEST(Hostsim, PlaysAWavFileCutShortWithOneWarning) {
    const std::string folder = FreshFolder("cut_short");
    const std::string cutShort = folder + "\\cut_short.wav";
    WavShape whole;
    whole.data = Samples16({1, 2, 3, 4});
    std::vector<uint8_t> cut = BuildWav(whole);
    cut.resize(cut.size() - 3);
    ASSERT_TRUE(WriteFileBytes(cutShort, cut));
    const HostsimRun run =
        RunHostsim({"--fast", "--quiet", "--wav", cutShort, "hostsim_fixture_sound.dll"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u) << run.errors;
    EXPECT_EQ(Lines(run.errors),
              std::vector<std::string>{"hostsim: " + cutShort +
                                       ": the file is cut short: its \"data\" chunk "
                                       "counts 8 bytes, 5 are there"});
    const std::vector<std::string> output = Lines(run.output);
    ASSERT_FALSE(output.empty());
    EXPECT_EQ(output.front(),
              "audio: " + cutShort + ", 2 channels of 16-bit integer PCM at 44100 Hz, 0.00 s");
    EXPECT_EQ(output.back().rfind("played 1 of 1 frames (0.00 s of audio) in ", 0), 0u)
        << output.back();
}

// Every option in its column, every spelling of --help and the 80 columns are held against the
// table of options with the other programs' (tools/tests); here, what is hostsim's own.
TEST(Hostsim, HelpTellsBothUsesAndEndsWithTheirExitStatuses) {
    const HostsimRun run = RunHostsim({"--help"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    const std::vector<std::string> lines = Lines(run.output);
    ASSERT_GE(lines.size(), 5u) << run.output;
    EXPECT_EQ(lines[0], "usage: hostsim [options] [PLUGIN.dll]");
    EXPECT_EQ(lines[1].rfind("       hostsim --validate [--strictness N]", 0), 0u) << lines[1];
    // The exit statuses end it, those of playing and then those of --validate.
    EXPECT_EQ(lines[lines.size() - 5].rfind("Exit status: 0 played; 1 the plug-in refused", 0), 0u)
        << run.output;
    EXPECT_EQ(lines[lines.size() - 2].rfind("With --validate: 0 every check passed", 0), 0u)
        << run.output;
    EXPECT_EQ(run.errors, "");
}

TEST(Hostsim, PrintsTheRegistrationItComplainsAbout) {
    const HostsimRun run = RunHostsim({"hostsim_fixture_wrong_size.dll"});
    const std::vector<std::string> lines = Lines(run.output);
    ASSERT_GE(lines.size(), 3u) << run.output;
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "registration: 120 bytes, header numbers 10 and 5"),
        lines.end())
        << run.output;
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "  display name      \"Fixture\" (7 characters)"),
        lines.end())
        << run.output;
}

struct PlayCase {
    std::string name;
    WavShape wav;
    std::string format;  // as the "audio:" line describes it
    std::vector<uint8_t>
        channel[2];  // the render samples the file must give, by the rule in wav_reader.h
};

std::vector<uint8_t> Ramp8(size_t count) {
    std::vector<uint8_t> samples;
    for (size_t i = 0; i < count; ++i) samples.push_back(static_cast<uint8_t>(20 + (i * 7) % 200));
    return samples;
}

// Sum of frame `frame` of an 8-bit channel, filled up with silence (128) past its end.
unsigned FrameSum(const std::vector<uint8_t>& samples, size_t frame) {
    unsigned sum = 0;
    for (size_t i = frame * 512; i < frame * 512 + 512; ++i)
        sum += i < samples.size() ? samples[i] : 128u;
    return sum;
}

// `count` frames of the same samples, one per channel.
template <typename Sample>
std::vector<Sample> Repeated(size_t count, const std::vector<Sample>& frame) {
    std::vector<Sample> samples;
    for (size_t i = 0; i < count; ++i) samples.insert(samples.end(), frame.begin(), frame.end());
    return samples;
}

PlayCase Layout(std::string name, uint16_t tag, uint16_t channels, uint16_t bits,
                std::vector<uint8_t> data, std::string format, size_t count, uint8_t left,
                uint8_t right) {
    PlayCase c{std::move(name),
               {},
               std::move(format),
               {std::vector<uint8_t>(count, left), std::vector<uint8_t>(count, right)}};
    c.wav.formatTag = tag;
    c.wav.channels = channels;
    c.wav.bitsPerSample = bits;
    c.wav.data = std::move(data);
    if (tag == 0xFFFE) c.wav.fmtSize = 40;
    return c;
}

std::vector<PlayCase> PlayCases() {
    std::vector<PlayCase> cases;
    PlayCase mono{"8-bit mono at 8000 Hz feeds both channels",
                  {},
                  "1 channel (fed to both) of 8-bit integer PCM at 8000 Hz",
                  {}};
    mono.wav.channels = 1;
    mono.wav.bitsPerSample = 8;
    mono.wav.sampleRate = 8000;
    mono.wav.data = Ramp8(1100);
    mono.channel[0] = mono.channel[1] = mono.wav.data;
    cases.push_back(mono);
    // Left +16384 is render sample 192, right -16384 is 64; 600 samples make two frames.
    cases.push_back(Layout("16-bit stereo keeps left as channel 0", 1, 2, 16,
                           Samples16(Repeated<int16_t>(600, {16384, -16384})),
                           "2 channels of 16-bit integer PCM at 44100 Hz", 600, 192, 64));
    cases.push_back(Layout("24-bit stereo", 1, 2, 24,
                           Samples24(Repeated<int32_t>(600, {4194304, -32769})),
                           "2 channels of 24-bit integer PCM at 44100 Hz", 600, 192, 127));
    cases.push_back(
        Layout("32-bit integer mono", 1, 1, 32, Samples32(Repeated<int32_t>(700, {-(1 << 29)})),
               "1 channel (fed to both) of 32-bit integer PCM at 44100 Hz", 700, 96, 96));
    PlayCase floats = Layout("32-bit float mono at 48000 Hz", 3, 1, 32,
                             SamplesFloat(Repeated<float>(1100, {0.25f})),
                             "1 channel (fed to both) of 32-bit float at 48000 Hz", 1100, 160, 160);
    floats.wav.sampleRate = 48000;
    cases.push_back(floats);
    PlayCase doubles = Layout("extensible 64-bit float stereo", 0xFFFE, 2, 64,
                              SamplesDouble(Repeated<double>(600, {0.5, -0.5})),
                              "2 channels of 64-bit float at 44100 Hz", 600, 192, 64);
    doubles.wav.subFormat = 3;
    cases.push_back(doubles);
    // Front left and centre at 0.5: left 0.5 + 0.5 x 0.7071, right 0.5 x 0.7071.
    cases.push_back(Layout("5.1 of 24 bits mixed down", 1, 6, 24,
                           Samples24(Repeated<int32_t>(600, {4194304, 0, 4194304, 0, 0, 0})),
                           "6 channels (mixed down to two) of 24-bit integer PCM at 44100 Hz", 600,
                           237, 173));
    PlayCase streamed =
        Layout("extensible 7.1 of 16 bits from a streaming writer", 0xFFFE, 8, 16,
               Samples16(Repeated<int16_t>(600, {0, 0, 0, 0, 0, 0, 16384, -16384})),
               "8 channels (mixed down to two) of 16-bit integer PCM at 44100 Hz", 600, 173, 83);
    streamed.wav.riffSizeField = 0xFFFFFFFF;
    streamed.wav.dataSizeField = 0xFFFFFFFF;
    cases.push_back(streamed);
    return cases;
}

// Whether `line` is a frame's line of the log, "handler vrnd stamp S sums L R"; if so, its numbers.
bool ReadFrameLine(const std::string& line, unsigned long& stamp, unsigned& left, unsigned& right) {
    char end = 0;
    return std::sscanf(line.c_str(), "handler vrnd stamp %lu sums %u %u%c", &stamp, &left, &right,
                       &end) == 3;
}

// `log` against `expected` line by line, where the sums of a frame may differ by `sumTolerance`.
void ExpectSameLog(const std::vector<std::string>& log, const std::vector<std::string>& expected,
                   unsigned sumTolerance) {
    if (sumTolerance == 0) {
        EXPECT_EQ(log, expected);
        return;
    }
    ASSERT_EQ(log.size(), expected.size());
    for (size_t i = 0; i < log.size(); ++i) {
        unsigned long stamp, expectedStamp;
        unsigned left, right, expectedLeft, expectedRight;
        if (ReadFrameLine(log[i], stamp, left, right) &&
            ReadFrameLine(expected[i], expectedStamp, expectedLeft, expectedRight)) {
            const bool within = stamp == expectedStamp && left + sumTolerance >= expectedLeft &&
                                left <= expectedLeft + sumTolerance &&
                                right + sumTolerance >= expectedRight &&
                                right <= expectedRight + sumTolerance;
            ASSERT_TRUE(within) << log[i] << " instead of about " << expected[i];
        } else {
            ASSERT_EQ(log[i], expected[i]) << "line " << i;
        }
    }
}

// Plays the audio file at `audioPath` to the sound fixture and checks the messages it logged:
// every frame's render stamp and sums against those of `c.channel` (within `sumTolerance`), and
// the "audio:" line.
void ExpectPlayed(const PlayCase& c, const std::string& audioPath, const std::string& folder,
                  unsigned sumTolerance = 0) {
    const std::string logPath = folder + "\\log.txt";
    const HostsimRun run =
        RunHostsim({"--fast", "--quiet", "--audio", audioPath, "hostsim_fixture_sound.dll"},
                   {"HOSTSIM_FIXTURE_LOG=" + logPath});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u) << run.errors;
    const std::vector<std::string> output = Lines(run.output);
    ASSERT_FALSE(output.empty());
    EXPECT_EQ(output[0].rfind("audio: " + audioPath + ", " + c.format + ", ", 0), 0u) << output[0];

    std::vector<std::string> log;
    std::string showLine;
    for (const std::string& line : Lines(ReadFileText(logPath))) {
        if (line == "handler vupd") continue;  // the window's repaints come when the system says
        if (line.rfind("handler show", 0) == 0) {
            showLine = line;
            log.push_back("handler show");
            continue;
        }
        log.push_back(line);
    }

    std::vector<std::string> expected = {"entry init", "handler init", "handler show",
                                         "handler vply track given stream given"};
    const size_t frames = (c.channel[0].size() + 511) / 512;
    for (size_t f = 0; f < frames; ++f) {
        const uint64_t stamp = f * 512 * 1000 / c.wav.sampleRate;
        expected.push_back("handler vrnd stamp " + std::to_string(stamp) + " sums " +
                           std::to_string(FrameSum(c.channel[0], f)) + " " +
                           std::to_string(FrameSum(c.channel[1], f)));
        expected.push_back("handler null");
    }
    for (const char* tail : {"handler vpau", "handler vunp", "handler vstp", "handler hide",
                             "handler clr ", "entry clr "})
        expected.push_back(tail);
    ExpectSameLog(log, expected, sumTolerance);

    // The drawing rectangle lies inside the window's client area and is not empty.
    int top, left, bottom, right;
    long width, height;
    ASSERT_EQ(
        std::sscanf(showLine.c_str(), "handler show rect %d %d %d %d in a client area of %ld x %ld",
                    &top, &left, &bottom, &right, &width, &height),
        6)
        << showLine;
    EXPECT_TRUE(0 <= left && left < right && right <= width) << showLine;
    EXPECT_TRUE(0 <= top && top < bottom && bottom <= height) << showLine;
}

void PrintTo(const PlayCase& c, std::ostream* out) { *out << c.name; }

class HostsimPlays : public testing::TestWithParam<PlayCase> {};

TEST_P(HostsimPlays, SendsTheMessagesOfARunInOrder) {
    const PlayCase& c = GetParam();
    const std::string folder = FreshFolder("play");
    const std::string wavPath = folder + "\\audio.wav";
    ASSERT_TRUE(WriteFileBytes(wavPath, BuildWav(c.wav)));
    ExpectPlayed(c, wavPath, folder);
}

INSTANTIATE_TEST_SUITE_P(EachLayout, HostsimPlays, testing::ValuesIn(PlayCases()),
                         test_helpers::CaseName);

// A real file of Debian's alsa-utils, a 16-bit mono sound at 48 kHz of about 1.4 s.
TEST(Hostsim, PlaysARealFileFromDebian) {
    const std::string path =
        "Z:\\usr\\share\\sounds\\alsa\\Noise.wav";  // Wine's drive Z: is the Linux root
    const std::string bytes = ReadFileText(path);
    if (bytes.empty())
        GTEST_SKIP() << "no " << path << " (scripts/install-deps installs Debian's alsa-utils)";
    // Its header is the plain 44 bytes: the samples start at byte 44.
    ASSERT_GT(bytes.size(), 44u);
    ASSERT_EQ(bytes.substr(36, 4), "data");
    const auto byte = [&](size_t at) { return static_cast<uint8_t>(bytes[at]); };
    const size_t count = (size_t{byte(40)} | size_t{byte(41)} << 8 | size_t{byte(42)} << 16 |
                          size_t{byte(43)} << 24) /
                         2;
    ASSERT_LE(44 + 2 * count, bytes.size());
    PlayCase c{"Noise.wav", {}, "1 channel (fed to both) of 16-bit integer PCM at 48000 Hz", {}};
    c.wav.sampleRate = 48000;
    for (size_t i = 0; i < count; ++i) {
        const int s = static_cast<int16_t>(byte(44 + 2 * i) | byte(45 + 2 * i) << 8);
        c.channel[0].push_back(static_cast<uint8_t>(
            std::min(255, ((s + 128) >> 8) + 128)));  // s / 256 + 128, rounded, clipped
    }
    c.channel[1] = c.channel[0];
    ExpectPlayed(c, path, FreshFolder("real"));
}

struct SongCase {
    const char* name;
    const char* file;       // made by make_songs.sh from `reference`
    const char* reference;  // a WAV file
    bool lossless;          // true: the song holds the samples of `reference`
};

const SongCase SongCases[] = {
    {"FLAC", "levels.flac", "levels.wav", true},
    {"5.1 FLAC", "surround.flac", "surround.wav", true},
    {"MP3", "levels.mp3", "levels.wav", false},
    {"AAC in M4A", "levels.m4a", "levels.wav", false},
};

void PrintTo(const SongCase& c, std::ostream* out) { *out << c.name; }

class HostsimPlaysSongs : public testing::TestWithParam<SongCase> {};

// A FLAC song is played as its WAV file is, by the WAV rule. An MP3 or AAC song is played about
// as this program decodes it through the same system decoder (which need not give the same last
// bit twice: the sums of a frame may differ by a few), with about the length of its WAV file (the
// encoder's delay and padding add a little).
TEST_P(HostsimPlaysSongs, ThroughTheSystemsDecoder) {
    const SongCase& c = GetParam();
    const auto reference = hostsim_test::ReadSong(SongPath(c.reference));
    ASSERT_TRUE(reference.has_value()) << reference.error();
    const auto decoded = hostsim_test::ReadSong(SongPath(c.file));
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    const hostsim::Audio& expected = c.lossless ? reference->audio : decoded->audio;
    if (!c.lossless) {
        EXPECT_NEAR(decoded->audio.Seconds(), reference->audio.Seconds(), 0.1);
    }
    PlayCase play{c.name, {}, decoded->description, {expected.channel[0], expected.channel[1]}};
    play.wav.sampleRate = expected.sampleRate;
    // 64 is an eighth of a step a sample: far less than what a frame of the tone sums to on one
    // channel more than on the other.
    ExpectPlayed(play, SongPath(c.file), FreshFolder("song"), c.lossless ? 0 : 64);
}

INSTANTIATE_TEST_SUITE_P(Songs, HostsimPlaysSongs, testing::ValuesIn(SongCases),
                         test_helpers::CaseName);

// A WMA song through the system's decoder (under Wine, GStreamer's ASF demuxer feeding libav's
// decoder): about as long as levels.wav, which it was made from. Two decodings of it under Wine
// need not line up to the sample (where the decoder starts moves by a few), so it is not compared
// with one made in this process as the songs above are; what it holds is checked by the audio
// file tests, through the same reader.
TEST(Hostsim, PlaysAWmaSongThroughTheSystemsDecoder) {
    const std::string folder = FreshFolder("wma");
    const std::string logPath = folder + "\\log.txt";
    const std::string path = SongPath("levels.wma");
    const HostsimRun run =
        RunHostsim({"--fast", "--quiet", "--audio", path, "hostsim_fixture_sound.dll"},
                   {"HOSTSIM_FIXTURE_LOG=" + logPath});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u) << run.errors;
    const std::vector<std::string> output = Lines(run.output);
    ASSERT_FALSE(output.empty());
    EXPECT_EQ(output[0].rfind("audio: " + path + ", 2 channels ", 0), 0u) << output[0];
    size_t frames = 0;
    for (const std::string& line : Lines(ReadFileText(logPath))) {
        unsigned long stamp;
        unsigned left, right;
        if (ReadFrameLine(line, stamp, left, right)) ++frames;
    }
    // 2 s at 44100 Hz are 173 frames of 512 samples; the encoder's delay and padding add a few.
    EXPECT_GE(frames, 170u);
    EXPECT_LE(frames, 182u);
}

struct UndecodableCase {
    const char* name;
    std::vector<uint8_t> bytes;  // written to a fresh file; empty: the song `song` instead
    const char* song;
    const char* error;  // what the one line says after "hostsim: PATH: "
    bool whole;  // true: that is the whole line; false: how it begins (the system's code follows)
};

// Bytes that follow no format: a pseudo-random run with a song's name.
std::vector<uint8_t> Noise(size_t count) {
    std::vector<uint8_t> bytes;
    uint32_t state = 12345;
    for (size_t i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        bytes.push_back(static_cast<uint8_t>(state >> 24));
    }
    return bytes;
}

TEST(Hostsim, RefusesWhatTheSystemCannotDecodeWithOneLine) {
    const std::string opening =
        "none of the system's decoders takes it: MFCreateSourceReaderFromURL failed with 0x";
    const std::string text = "not audio at all, just a line of text\n";
    const UndecodableCase cases[] = {
        {"text", std::vector<uint8_t>(text.begin(), text.end()), nullptr, opening.c_str(), false},
        {"noise named .mp3", Noise(4096), nullptr, opening.c_str(), false},
        {"pictures without sound", {}, "no_audio.mp4", "it has no audio stream", true},
    };
    const std::string folder = FreshFolder("undecodable");
    for (const UndecodableCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.song ? SongPath(c.song) : Joined(folder, "song.mp3");
        if (!c.song) {
            ASSERT_TRUE(WriteFileBytes(path, c.bytes));
        }
        const HostsimRun run = RunHostsim({"--fast", "--audio", path, "hostsim_fixture_sound.dll"});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 2u);
        const std::vector<std::string> errors = Lines(run.errors);
        ASSERT_EQ(errors.size(), 1u) << run.errors;
        const std::string expected = "hostsim: " + path + ": " + c.error;
        if (c.whole) {
            EXPECT_EQ(errors[0], expected);
        } else {
            EXPECT_EQ(errors[0].rfind(expected, 0), 0u) << errors[0];
        }
        EXPECT_EQ(run.output, "");
    }
}

TEST(Hostsim, TracesEveryMessageWithItsAnswer) {
    const HostsimRun run =
        RunHostsim({"--fast", "--trace", "--seconds", "0.02", "hostsim_fixture_sound.dll"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u) << run.errors;
    std::vector<std::string> traced;
    for (const std::string& line : Lines(run.output))
        if (line.rfind("trace: ", 0) == 0 && line.find("\"vupd\"") == std::string::npos)
            traced.push_back(line);
    // 0.02 s at 44100 Hz is 882 samples: two frames.
    const std::vector<std::string> expected = {
        "trace: host    \"rvis\" (record) -> 0 (ok)",
        "trace: entry   \"init\" (PluginInitInfo) -> 0 (ok)",
        "trace: handler \"init\" (VisualInitInfo) -> 0 (ok)",
        "trace: handler \"show\" (WindowInfo) -> 0 (ok)",
        "trace: handler \"vply\" (PlaybackInfo) -> 0 (ok)",
        "trace: handler \"vrnd\" (frame 1, stamp 0) -> 0 (ok)",
        "trace: handler \"null\" -> 0 (ok)",
        "trace: handler \"vrnd\" (frame 2, stamp 11) -> 0 (ok)",
        "trace: handler \"null\" -> 0 (ok)",
        "trace: handler \"vpau\" -> 0 (ok)",
        "trace: handler \"vunp\" -> 0 (ok)",
        "trace: handler \"vstp\" -> 0 (ok)",
        "trace: handler \"hide\" -> 0 (ok)",
        "trace: handler \"clr \" -> 0 (ok)",
        "trace: entry   \"clr \" -> 0 (ok)",
    };
    EXPECT_EQ(traced, expected);
}

}  // namespace
