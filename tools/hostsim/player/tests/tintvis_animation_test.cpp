// hostsim.exe --animation with the real tintvis.dll: the animated PNG it writes has one frame for
// each 1/fps seconds of playback begun, each shown for 1/fps seconds, and frame j shows the
// window at j/fps seconds of the playback clock: the drawing rectangle filled with the level
// colour (red = green = 2 x peak of channel 1, blue = 2 x peak of channel 0) of the render frame
// due last by then, render frame k holding samples 512 k to 512 k + 511.
#include <gtest/gtest.h>

#include "testing/test_helpers.h"

#include <cstdio>
#include <cstdlib>
#include <set>

#include "tools/hostsim/player/host_window.h"
#include "testing/png/png_reader.h"
#include "tools/hostsim/tests/run_hostsim.h"
#include "tools/hostsim/songs/test_signal.h"
#include "tools/hostsim/songs/tests/wav_builder.h"

namespace {

using hostsim::HostMarginColour;

struct Rect {
    int top, left, bottom, right;
};

// The drawing rectangle, from the line in which hostsim names it.
Rect DrawingRectangle(const std::string& output) {
    Rect rect{};
    int width = 0, height = 0;
    for (const std::string& line : Lines(output))
        std::sscanf(
            line.c_str(),
            "window: client area %d x %d, drawing rectangle top %d left %d bottom %d right %d",
            &width, &height, &rect.top, &rect.left, &rect.bottom, &rect.right);
    return rect;
}

uint32_t MarginRgb() {
    return (uint32_t{GetRValue(HostMarginColour)} << 16) |
           (uint32_t{GetGValue(HostMarginColour)} << 8) | GetBValue(HostMarginColour);
}

// The plug-in's peak of 8-bit samples: the largest distance from 128, a sample of 0 not counted.
int Peak(const std::vector<uint8_t>& samples, size_t first) {
    int peak = 0;
    for (size_t i = first; i < first + 512 && i < samples.size(); ++i)
        if (samples[i] != 0) peak = std::max(peak, std::abs(int{samples[i]} - 128));
    return peak;
}

uint32_t LevelColour(int peak0, int peak1) {
    const auto redGreen = static_cast<uint32_t>(2 * peak1), blue = static_cast<uint32_t>(2 * peak0);
    return redGreen << 16 | redGreen << 8 | blue;
}

// Checks the animation's shape and that frame j's drawing rectangle, and only it, holds
// `expected(j)`; the margin keeps the host's colour.
template <typename Expected>
void CheckAnimation(const std::string& path, const Rect& rect, size_t frames, unsigned fps,
                    Expected expected) {
    const auto animation = ReadApng(ReadFileBytes(path));
    ASSERT_TRUE(animation.has_value()) << animation.error();
    EXPECT_EQ(animation->plays, 0u) << "it plays forever";
    EXPECT_TRUE(animation->defaultImageIsFirstFrame);
    ASSERT_EQ(animation->frames.size(), frames);
    EXPECT_EQ(animation->frames[0].control.width, static_cast<uint32_t>(hostsim::HostClientWidth));
    EXPECT_EQ(animation->frames[0].control.height,
              static_cast<uint32_t>(hostsim::HostClientHeight));
    for (size_t j = 0; j < frames; ++j) {
        SCOPED_TRACE(testing::Message() << "animation frame " << j);
        const ApngFrame& frame = animation->frames[j];
        EXPECT_EQ(frame.control.delayNumerator, 1u);
        EXPECT_EQ(frame.control.delayDenominator, fps);
        const uint32_t rgb = expected(j);
        size_t wrong = 0;
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x) wrong += frame.canvas.Rgb(x, y) != rgb;
        EXPECT_EQ(wrong, 0u) << "pixels of the drawing rectangle not of colour " << std::hex << rgb;
        EXPECT_EQ(frame.canvas.Rgb(rect.left - 1, rect.top - 1), MarginRgb());
        EXPECT_EQ(frame.canvas.Rgb(rect.right, rect.bottom - 1), MarginRgb());
    }
}

TEST(HostsimAnimation, RecordsTheTestSignalAt25FramesASecondUnlessTold) {
    const std::string folder = FreshFolder("animation");
    const std::string path = Joined(folder, "playback.png");
    const HostsimRun run = RunHostsim({"--fast", "--quiet", "--animation", path});
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0u) << run.errors;
    const std::vector<std::string> output = Lines(run.output);
    EXPECT_NE(std::find(output.begin(), output.end(),
                        "saved an animation of 75 frames at 25 a second as " + path),
              output.end())
        << run.output;
    const Rect rect = DrawingRectangle(run.output);
    ASSERT_GT(rect.right, rect.left) << run.output;

    // Three seconds at 44100 Hz: frame j shows the window at j x 1764 samples.
    const hostsim::Audio signal = hostsim::MakeTestSignal(3.0);
    const auto expected = [&](size_t j) {
        const size_t renderFrame = j * 1764 / 512;
        return LevelColour(Peak(signal.channel[0], renderFrame * 512),
                           Peak(signal.channel[1], renderFrame * 512));
    };
    std::set<uint32_t> colours;
    for (size_t j = 0; j < 75; ++j) colours.insert(expected(j));
    ASSERT_GT(colours.size(), 60u)
        << "the signal's colour moves, so a frame shown late or early shows";
    CheckAnimation(path, rect, 75, 25, expected);
    // What the demonstration shows on the project's front page stays a small file.
    EXPECT_LT(ReadFileBytes(path).size(), 1000000u);
}

// A WAV file at 8000 Hz whose render frames (64 ms each, 15.6 a second) each have a level colour
// of their own, recorded at a rate slower than they come, faster, or much slower.
struct RateCase {
    const char* name;
    unsigned fps;
    size_t samples;
    size_t frames;  // ceil(samples / 8000 x fps)
};

// clang-format off
const RateCase RateCases[] = {
    {"TenASecondSkipsSomeRenderFrames", 10, 5120, 7},  // 0.64 s: 6.4 frames
    {"SixtyASecondShowsEachRenderFrameSeveralTimes", 60, 5120, 39},
    {"OneASecondTakesTheFirstPicture", 1, 5120, 1},
    {"ALastRenderFrameCutShort", 25, 5000, 16},  // 0.625 s: 15.6 frames; the last render frame has 392 samples
};
// clang-format on

class HostsimAnimationRate : public testing::TestWithParam<RateCase> {};

constexpr int RenderFrames = 10;
int PeakOfChannel0(size_t renderFrame) { return 12 * static_cast<int>(renderFrame) + 3; }
int PeakOfChannel1(size_t renderFrame) { return 120 - 13 * static_cast<int>(renderFrame); }

TEST_P(HostsimAnimationRate, ShowsTheRenderFrameDueAtEachFramesTime) {
    const RateCase& c = GetParam();
    // Samples of +-256 p become 128 +- p: the peak is p exactly, whichever the sign.
    std::vector<int16_t> samples;
    for (size_t i = 0; i < c.samples; ++i) {
        const size_t renderFrame = i / 512;
        const int sign = i % 2 ? -1 : 1;
        samples.push_back(static_cast<int16_t>(sign * 256 * PeakOfChannel0(renderFrame)));
        samples.push_back(static_cast<int16_t>(-sign * 256 * PeakOfChannel1(renderFrame)));
    }
    ASSERT_LE(c.samples, size_t{RenderFrames} * 512);
    WavShape wav;
    wav.sampleRate = 8000;
    wav.data = Samples16(samples);
    const std::string folder = FreshFolder(std::string("animation_") + c.name);
    const std::string wavPath = Joined(folder, "levels.wav"), path = Joined(folder, "playback.png");
    ASSERT_TRUE(WriteFileBytes(wavPath, BuildWav(wav)));

    const HostsimRun run = RunHostsim({"--fast", "--quiet", "--wav", wavPath, "--animation", path,
                                       "--fps", std::to_string(c.fps)});
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0u) << run.errors;
    EXPECT_NE(run.output.find("saved an animation of " + std::to_string(c.frames) + " frames at " +
                              std::to_string(c.fps) + " a second as " + path),
              std::string::npos)
        << run.output;
    const Rect rect = DrawingRectangle(run.output);
    ASSERT_GT(rect.right, rect.left) << run.output;
    CheckAnimation(path, rect, c.frames, c.fps, [&](size_t j) {
        const size_t renderFrame = j * 8000 / (c.fps * 512);  // the last one due by j / fps seconds
        return LevelColour(PeakOfChannel0(renderFrame), PeakOfChannel1(renderFrame));
    });
}

INSTANTIATE_TEST_SUITE_P(EachRate, HostsimAnimationRate, testing::ValuesIn(RateCases),
                         test_helpers::CaseName);

}  // namespace
