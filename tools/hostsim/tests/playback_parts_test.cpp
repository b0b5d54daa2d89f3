// The parts of a run that need no window: command line, frames cut from audio, the test signal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tools/hostsim/animation_clock.h"
#include "tools/hostsim/command_line.h"
#include "tools/hostsim/render_frames.h"
#include "tools/hostsim/test_signal.h"

namespace {

using hostsim::AnimationFrameCount;
using hostsim::Audio;
using hostsim::ChosenFrames;
using hostsim::FillRenderData;
using hostsim::FrameCount;
using hostsim::FrameDueSeconds;
using hostsim::FrameStampMilliseconds;
using hostsim::HostOptions;
using hostsim::MakeTestSignal;
using hostsim::ParseCommandLine;
using hostsim::RenderFrameShown;

// Checks the option parsing and the frame arithmetic of a run against literal answers. The
// command-line tests compare exact error texts and the fields of the parsed options. The others
// follow audio on its way to the picture: samples are cut into frames of 512, a frame is copied
// into a render record and padded with silence, and sample counts are turned into due times,
// stamps and animation frames. Numbered supplies audio with predictable bytes, and PeakNear
// measures the generated test signal through the same FillRenderData that is tested here.
struct BadArgumentsCase {
    // As the parser takes them, without the program's own name in front.
    std::vector<std::string> arguments;
    // The whole message, compared exactly, so a changed wording has to be changed here too.
    const char* error;
};

// clang-format off
const BadArgumentsCase BadArgumentsCases[] = {
    {{"--bogus"}, "unknown option --bogus"},
    {{"--audio"}, "--audio needs a value"},
    {{"--audio", ""}, "--audio needs a value"},
    {{"--wav"}, "--wav needs a value"},
    {{"--wav", ""}, "--wav needs a value"},
    {{"--frames"}, "--frames needs a value"},
    {{"--strip", ""}, "--strip needs a value"},
    {{"--seconds"}, "--seconds needs a value"},
    {{"--strip", "a.png", "--save"}, "--save needs a value"},
    {{"--seconds", "0"}, "--seconds needs a number of seconds above 0 and at most 3600, not \"0\""},
    {{"--seconds", "2x"}, "--seconds needs a number of seconds above 0 and at most 3600, not \"2x\""},
    {{"--seconds", "-1"}, "--seconds needs a number of seconds above 0 and at most 3600, not \"-1\""},
    {{"--strip", "a.png", "--save", "1,,2"}, "--save needs frame numbers from 1, separated by commas, not \"1,,2\""},
    {{"--strip", "a.png", "--save", "0"}, "--save needs frame numbers from 1, separated by commas, not \"0\""},
    {{"--strip", "a.png", "--save", "1,x"}, "--save needs frame numbers from 1, separated by commas, not \"1,x\""},
    {{"--save", "3"}, "--save chooses frames for --frames or --strip, and neither is given"},
    {{"--wav", "a.wav", "--seconds", "3"}, "--seconds sets the length of the test signal and cannot go with --audio or --wav"},
    {{"--seconds", "3", "--audio", "a.mp3"}, "--seconds sets the length of the test signal and cannot go with --audio or --wav"},
    {{"--animation"}, "--animation needs a value"},
    {{"--animation", ""}, "--animation needs a value"},
    {{"--animation", "a.png", "--fps"}, "--fps needs a value"},
    {{"--animation", "a.png", "--fps", "0"}, "--fps needs a whole number of frames a second from 1 to 60, not \"0\""},
    {{"--animation", "a.png", "--fps", "61"}, "--fps needs a whole number of frames a second from 1 to 60, not \"61\""},
    {{"--animation", "a.png", "--fps", "12.5"},
     "--fps needs a whole number of frames a second from 1 to 60, not \"12.5\""},
    {{"--animation", "a.png", "--fps", "-5"}, "--fps needs a whole number of frames a second from 1 to 60, not \"-5\""},
    {{"--animation", "a.png", "--fps", "0025000"},  // too many digits, whatever they add up to
     "--fps needs a whole number of frames a second from 1 to 60, not \"0025000\""},
    {{"--fps", "10"}, "--fps sets the rate of --animation, which is not given"},
    {{"a.dll", "b.dll"}, "more than one plug-in given: a.dll and b.dll"},
    {{"--validate", "--strictness"}, "--strictness needs a value"},
    {{"--validate", "--strictness", "0"}, "--strictness needs a whole number from 1 to 10, not \"0\""},
    {{"--validate", "--strictness", "11"}, "--strictness needs a whole number from 1 to 10, not \"11\""},
    {{"--validate", "--strictness", "5.5"}, "--strictness needs a whole number from 1 to 10, not \"5.5\""},
    {{"--validate", "--seed", "-1"}, "--seed needs a whole number from 0 to 4294967295, not \"-1\""},
    {{"--validate", "--seed", "4294967296"}, "--seed needs a whole number from 0 to 4294967295, not \"4294967296\""},
    {{"--validate", "--report", ""}, "--report needs a value"},
    {{"--validate", "--junit", ""}, "--junit needs a value"},
    {{"--validate", "--timeout", "0"}, "--timeout needs a number of seconds above 0 and at most 3600, not \"0\""},
    {{"--validate", "--timeout", "soon"}, "--timeout needs a number of seconds above 0 and at most 3600, not \"soon\""},
    {{"--junit", "j.xml"}, "--junit goes with --validate"},
    {{"--timeout", "5"}, "--timeout goes with --validate"},
    {{"--seed", "3"}, "--seed goes with --validate"},
    {{"--report", "r.json", "--strictness", "2"}, "--report goes with --validate"},
    {{"--validate", "--wav", "a.wav"}, "--validate plays nothing, so it cannot go with --wav"},
    {{"--fast", "--validate"}, "--validate plays nothing, so it cannot go with --fast"},
    {{"--validate", "--mute"}, "--validate plays nothing, so it cannot go with --mute"},
    {{"--timing"}, "--timing needs a value"},
    {{"--audio-output", "alsa"}, "--audio-output needs wasapi or waveout, not \"alsa\""},
    {{"--mute", "--audio-output", "wasapi"},
     "--mute plays without sound and cannot go with --audio-output"},
    {{"--mute", "--fast"},
     "--mute plays in real time without sound and cannot go with --fast, which plays nothing"},
};
// clang-format on

TEST(ParseCommandLine, RefusesWhatItDoesNotUnderstand) {
    for (const BadArgumentsCase& c : BadArgumentsCases) {
        // The expected error labels the case, as the table has no names.
        SCOPED_TRACE(c.error);
        const auto parsed = ParseCommandLine(c.arguments);
        // Ends the test at the first case that parses after all, since the next line reads the
        // error of a failed parse.
        ASSERT_FALSE(parsed.has_value());
        EXPECT_EQ(parsed.error(), c.error);
    }
}

TEST(ParseCommandLine, TakesEveryOption) {
    const auto parsed = ParseCommandLine({"--fast", "--trace", "--quiet", "--frames", "out",
                                          "--strip", "s.png", "--save", "9,2,2", "--seconds", "1.5",
                                          "--animation", "a.png", "--fps", "60", "my.dll"});
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    const HostOptions& o = *parsed;
    EXPECT_TRUE(o.fast && o.trace && o.quiet);
    EXPECT_EQ(o.framesDirectory, "out");
    EXPECT_EQ(o.stripPath, "s.png");
    // The list 9,2,2 comes back sorted and without the duplicate.
    EXPECT_EQ(o.saveFrames, (std::vector<size_t>{2, 9}));
    EXPECT_DOUBLE_EQ(o.signalSeconds, 1.5);
    EXPECT_EQ(o.animationPath, "a.png");
    EXPECT_EQ(o.animationFps, 60u);
    // The one argument that is neither an option nor an option's value is taken as the plug-in.
    EXPECT_EQ(o.pluginPath, "my.dll");
    EXPECT_TRUE(o.audioPaths.empty());
}

TEST(ParseCommandLine, TakesTheRealTimeOptions) {
    const auto parsed = ParseCommandLine({"--mute", "--timing", "t.txt"});
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_TRUE(parsed->mute);
    EXPECT_FALSE(parsed->fast);
    EXPECT_EQ(parsed->timingPath, "t.txt");
    // A second parse is needed because --mute and --audio-output refuse each other.
    const auto chosen = ParseCommandLine({"--audio-output", "waveout"});
    ASSERT_TRUE(chosen.has_value()) << chosen.error();
    EXPECT_EQ(chosen->audioOutput, "waveout");
}

TEST(ParseCommandLine, TakesTheValidatorsOptions) {
    // Strictness 10 and seed 4294967295 are the upper ends of their ranges; one more of either is
    // refused in the table of bad arguments.
    const auto parsed =
        ParseCommandLine({"--validate", "--strictness", "10", "--seed", "4294967295", "--report",
                          "r.json", "--junit", "j.xml", "--timeout", "2.5", "my.dll"});
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_TRUE(parsed->validate);
    EXPECT_EQ(parsed->strictness, 10);
    EXPECT_EQ(parsed->seed, 4294967295u);
    EXPECT_EQ(parsed->reportPath, "r.json");
    EXPECT_EQ(parsed->junitPath, "j.xml");
    EXPECT_DOUBLE_EQ(parsed->timeoutSeconds, 2.5);
    EXPECT_EQ(parsed->pluginPath, "my.dll");
    // With --validate alone the remaining fields show their defaults, so a changed default has to
    // be changed here as well.
    const auto plain = ParseCommandLine({"--validate"});
    ASSERT_TRUE(plain.has_value()) << plain.error();
    EXPECT_EQ(plain->strictness, 5);
    // The seed is absent rather than zero by default, because 0 is itself a seed that can be
    // given.
    EXPECT_FALSE(plain->seed.has_value());
    EXPECT_TRUE(plain->reportPath.empty());
    EXPECT_TRUE(plain->junitPath.empty());
    EXPECT_DOUBLE_EQ(plain->timeoutSeconds, 10);
}

TEST(ParseCommandLine, TakesAnAudioFileAndAskForHelpEitherWay) {
    // Both options fill the same list of paths, and a request for help after a song does not make
    // the parse fail.
    for (const char* name : {"--audio", "--wav"}) {
        SCOPED_TRACE(name);
        const auto parsed = ParseCommandLine({name, "a.mp3", "-h"});
        ASSERT_TRUE(parsed.has_value()) << parsed.error();
        EXPECT_EQ(parsed->audioPaths, std::vector<std::string>{"a.mp3"});
        EXPECT_TRUE(parsed->help);
    }
    const auto longHelp = ParseCommandLine({"--help"});
    ASSERT_TRUE(longHelp.has_value()) << longHelp.error();
    EXPECT_TRUE(longHelp->help);
}

TEST(ParseCommandLine, DefaultsToTheTestSignalInRealTime) {
    const auto parsed = ParseCommandLine({});
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_FALSE(parsed->fast);
    EXPECT_TRUE(parsed->audioPaths.empty());
    EXPECT_TRUE(parsed->pluginPath.empty());
    EXPECT_TRUE(parsed->animationPath.empty());
    // The rate has its default even when no animation is asked for, whereas giving --fps without
    // --animation is an error.
    EXPECT_EQ(parsed->animationFps, 25u);
    // 1 is the lowest rate allowed; 60, the highest, is covered by TakesEveryOption.
    const auto animated = ParseCommandLine({"--animation", "a.png", "--fps", "1"});
    ASSERT_TRUE(animated.has_value()) << animated.error();
    EXPECT_EQ(animated->animationFps, 1u);
}

// Frame numbers count from 1 in both lists, and an empty request asks for the automatic choice.
struct ChosenFramesCase {
    std::vector<size_t> requested;
    size_t frameCount;
    std::vector<size_t> chosen;
};

// Up to eight frames are all chosen. Beyond that the expected numbers are the frames at the middle
// of eight equal parts: with 259 frames the first middle lies 259 / 16 = 16.19 frames in, which is
// inside frame 17, and the second 48.56 frames in, inside frame 49. With 16 frames the middles are
// 1, 3, 5 and so on, which gives 2, 4, 6.
const ChosenFramesCase ChosenFramesCases[] = {
    {{}, 0, {}},
    {{}, 1, {1}},
    {{}, 3, {1, 2, 3}},
    {{}, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
    {{}, 16, {2, 4, 6, 8, 10, 12, 14, 16}},
    {{}, 259, {17, 49, 81, 114, 146, 179, 211, 243}},
    {{1, 5, 300}, 259, {1, 5}},  // a frame past the end is not there to save
};

TEST(ChosenFrames, SpreadsEightOrKeepsTheRequestedOnes) {
    for (const ChosenFramesCase& c : ChosenFramesCases) {
        SCOPED_TRACE(c.frameCount);
        EXPECT_EQ(ChosenFrames(c.requested, c.frameCount), c.chosen);
    }
}

// Makes audio in which a misplaced sample shows. The pattern repeats after 251 samples, which does
// not divide 512, so neighbouring full frames differ: sample 0 is 0 but sample 512 is 10. Channel
// 1 is 255 minus channel 0, and as 255 is odd the two are never equal at the same sample, so
// swapped channels show as well.
Audio Numbered(size_t count) {
    Audio audio;
    audio.sampleRate = 8000;
    for (size_t i = 0; i < count; ++i) {
        audio.channel[0].push_back(static_cast<uint8_t>(i % 251));
        audio.channel[1].push_back(static_cast<uint8_t>(255 - i % 251));
    }
    return audio;
}

TEST(FrameCount, CountsFramesOf512Samples) {
    // A last frame counts even when it is only partly filled: 44100 samples fill 86 frames and
    // leave 68 over, which makes 87.
    const struct {
        size_t samples, frames;
    } cases[] = {{0, 0}, {1, 1}, {511, 1}, {512, 1}, {513, 2}, {1024, 2}, {44100, 87}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.samples);
        EXPECT_EQ(FrameCount(Numbered(c.samples)), c.frames);
    }
}

TEST(FillRenderData, PutsSampleIOfChannelKAtByte1Plus512KPlusI) {
    // One full frame and 100 samples more, so that frame 1, counted from 0 here, is a partial one.
    const Audio audio = Numbered(512 + 100);
    RenderData record;
    // The record starts as 0xAB rather than zero, so that a byte FillRenderData left alone could
    // not pass for a zero it wrote.
    std::memset(&record, 0xAB, sizeof record);
    FillRenderData(audio, 1, record);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    EXPECT_EQ(bytes[0], 0);
    for (size_t i = 0; i < 512; ++i) {
        SCOPED_TRACE(i);
        // Frame 1 starts at sample 512, so byte 1 holds 512 % 251 = 10 and byte 513 holds 255 - 10
        // = 245. The samples run out at i = 100, and from there on both channels are 128.
        const size_t source = 512 + i;
        EXPECT_EQ(bytes[1 + i], i < 100 ? source % 251 : 128u);  // the last frame ends in silence
        EXPECT_EQ(bytes[1 + 512 + i], i < 100 ? 255 - source % 251 : 128u);
    }
    // Bytes 1025 to 2049, which follow the two waveforms, have to be cleared.
    EXPECT_TRUE(std::all_of(bytes + 1025, bytes + 2050, [](uint8_t b) { return b == 0; }));
}

TEST(FrameDueSeconds, FollowsTheSampleRate) {
    Audio audio = Numbered(10);
    audio.sampleRate = 44100;
    EXPECT_DOUBLE_EQ(FrameDueSeconds(audio, 0), 0.0);
    // A frame is due when its first sample is: 86 * 512 = 44032 samples at 44100 Hz come to about
    // 0.998 s.
    EXPECT_DOUBLE_EQ(FrameDueSeconds(audio, 86), 86.0 * 512 / 44100);
}

TEST(FrameStampMilliseconds, RoundsDownExactly) {
    // The stamp is frame * 512 * 1000 / rate, rounded down: at 44100 Hz frame 1 begins at 11.61 ms
    // and is stamped 11.
    const struct {
        uint32_t rate;
        size_t frame;
        uint32_t stamp;
    } cases[] = {{8000, 1, 64},    {8000, 2, 128}, {44100, 1, 11},
                 {44100, 86, 998}, {48000, 3, 32}, {11025, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, frame " << c.frame);
        // No samples are added, as the expected stamps follow from the rate and the frame number
        // alone.
        Audio audio;
        audio.sampleRate = c.rate;
        EXPECT_EQ(FrameStampMilliseconds(audio, c.frame), c.stamp);
    }
}

TEST(AnimationFrameCount, CountsEachPartOfAFrameBegun) {
    // The count is samples * fps / rate, rounded up: 132301 * 25 / 44100 is just over 75 and gives
    // 76, while an empty song gives no frame. In the last case the samples still fit in 32 bits,
    // but their product with 60 does not, so the multiplication has to be done in a wider type.
    const struct {
        size_t samples;
        uint32_t rate;
        unsigned fps;
        size_t frames;
    } cases[] = {
        {132300, 44100, 25, 75},  // the three-second test signal
        {132301, 44100, 25, 76},  // one sample more begins another 1/25 s
        {132299, 44100, 25, 75},
        {0, 44100, 25, 0},
        {1, 8000, 25, 1},
        {8000, 8000, 10, 10},
        {5000, 8000, 60, 38},                   // 37.5 frames
        {3600u * 384000u, 384000, 60, 216000},  // an hour at the highest rate: past 2^32 on the way
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.samples << " samples at " << c.rate << " Hz, " << c.fps << " a second");
        EXPECT_EQ(AnimationFrameCount(c.samples, c.rate, c.fps), c.frames);
    }
}

TEST(RenderFrameShown, IsTheRenderFrameDueLastByTheAnimationFramesTime) {
    // An animation frame begins at animationFrame * rate / fps samples; that divided by 512 and
    // rounded down is the render frame. At 44100 Hz and 25 a second, frame 1 begins at sample
    // 1764, and 1764 / 512 = 3.4 gives 3. Rounding to the nearest would turn 254.95 into 255 and
    // show a frame before it is due.
    const struct {
        uint32_t rate;
        unsigned fps;
        size_t animationFrame, renderFrame;
    } cases[] = {
        {44100, 25, 0, 0},     // both start at 0 s
        {44100, 25, 1, 3},     // 1764 samples: render frames begin every 512
        {44100, 25, 74, 254},  // 130536 samples, 254.95 render frames
        {8000, 10, 1, 1},      // 800 samples
        {8000, 10, 2, 3},      // 1600 samples, 3.125 render frames
        {8000, 10, 16,
         25},  // 12800 samples: exactly when render frame 25 is due, which it then shows
        {8000, 60, 3, 0},  // 400 samples: faster than the render frames, so some show twice
        {8000, 60, 4, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.animationFrame << " at " << c.fps
                                        << " a second, " << c.rate << " Hz");
        EXPECT_EQ(RenderFrameShown(c.rate, c.fps, c.animationFrame), c.renderFrame);
    }
}

// The peak of one channel over the frame that holds `fraction` of the run, as the plug-in
// counts it: the largest distance from 128, samples of 0 not counted.
int PeakNear(const Audio& audio, int channel, double fraction) {
    // One less than the count makes a fraction of 1.0 pick the last frame instead of one past the
    // end: of 259 frames, 0.25 picks index 64 and 1.0 picks 258.
    const size_t frame = static_cast<size_t>(fraction * static_cast<double>(FrameCount(audio) - 1));
    RenderData record;
    FillRenderData(audio, frame, record);
    int peak = 0;
    // With 0 left out the samples run from 1 to 255, so the peak cannot exceed 127. The silence
    // that pads a short last frame is 128 and adds nothing.
    for (const uint8_t s : record.wave[channel])
        if (s != 0) peak = std::max(peak, std::abs(int{s} - 128));
    return peak;
}

TEST(MakeTestSignal, MovesTheTwoChannelsDifferently) {
    const Audio audio = MakeTestSignal(3.0);
    EXPECT_EQ(audio.sampleRate, 44100u);
    EXPECT_EQ(audio.SampleCount(), 132300u);
    // The bounds are inclusive and leave some room around the expected peak. Channel 0 rises in
    // proportion to the time, so at 0.25 its peak should be near 127 * 0.25 = 32, and 28 to 36 is
    // accepted. Channel 1 goes up and down twice in the same time, so a mix-up of the channels
    // fails at 0.25 already.
    const struct {
        double fraction;
        int lowest0, highest0, lowest1, highest1;
    } cases[] = {
        {0.0, 0, 3, 0, 3},         // both start silent
        {0.25, 28, 36, 122, 127},  // channel 0 a quarter up, channel 1 at its first swell
        {0.5, 60, 67, 0, 3},       // channel 0 half up, channel 1 silent between its swells
        {0.75, 92, 99, 122, 127},  // channel 1 at its second swell
        {1.0, 122, 127, 0, 3},     // channel 0 full, channel 1 silent again
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fraction);
        EXPECT_GE(PeakNear(audio, 0, c.fraction), c.lowest0);
        EXPECT_LE(PeakNear(audio, 0, c.fraction), c.highest0);
        EXPECT_GE(PeakNear(audio, 1, c.fraction), c.lowest1);
        EXPECT_LE(PeakNear(audio, 1, c.fraction), c.highest1);
    }
    // PeakNear passes over zeros, so a wave that swung down to 0 would lose that extreme from its
    // peak; the signal has to stay within 1 to 255.
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(std::count(audio.channel[k].begin(), audio.channel[k].end(), 0), 0)
            << "a sample of 0 never counts";
}

}  // namespace
