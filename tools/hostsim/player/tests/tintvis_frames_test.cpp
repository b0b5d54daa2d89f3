// hostsim.exe with the real tintvis.dll: the frames it saves show the level colour of each
// frame's two peaks (red = green = 2 x peak of channel 1, blue = 2 x peak of channel 0) inside
// the drawing rectangle, and the host's margin around it.
#include <gtest/gtest.h>

#include <cstdio>

#include "imagefiles/bmp_file.h"
#include "tools/hostsim/player/host_window.h"
#include "testing/png/png_reader.h"
#include "tools/hostsim/tests/run_hostsim.h"
#include "tools/hostsim/songs/tests/wav_builder.h"

namespace {

using hostsim::HostMarginColour;

struct FrameCase {
    const char* what;
    int16_t left, right;  // every 16-bit sample of the frame, per channel
    uint32_t rgb;         // the colour the plug-in must fill with, 0xRRGGBB
};

// 16-bit samples become render samples s / 256 + 128, rounded and clipped: 32767 is 255 (peak 127),
// -32512 is 1 (peak 127), 16384 is 192 (peak 64), 8192 is 160 (peak 32), 0 is 128 (peak 0).
const FrameCase FrameCases[] = {
    {"channel 0 at full level: blue 254", 32767, 0, 0x0000FE},
    {"channel 1 at full level: red and green 254", 0, -32512, 0xFEFE00},
    {"peaks 64 and 32: red 64, green 64, blue 128", 16384, 8192, 0x404080},
    {"both channels at full level: grey 254, never 255", 32767, 32767, 0xFEFEFE},
    {"silence: black", 0, 0, 0x000000},
};

struct Rect {
    int top, left, bottom, right;
};

uint32_t MarginRgb() {
    return (uint32_t{GetRValue(HostMarginColour)} << 16) |
           (uint32_t{GetGValue(HostMarginColour)} << 8) | GetBValue(HostMarginColour);
}

TEST(HostsimWithTintvis, SavedFramesShowTheLevelColourOfEachFrame) {
    const size_t frames = std::size(FrameCases);
    WavShape wav;
    std::vector<int16_t> samples;
    for (const FrameCase& c : FrameCases)
        for (int i = 0; i < 512; ++i) samples.insert(samples.end(), {c.left, c.right});
    wav.data = Samples16(samples);
    const std::string folder = FreshFolder("tintvis");
    const std::string wavPath = Joined(folder, "levels.wav"),
                      stripPath = Joined(folder, "strip.png");
    ASSERT_TRUE(WriteFileBytes(wavPath, BuildWav(wav)));

    const HostsimRun run = RunHostsim({"--fast", "--quiet", "--wav", wavPath, "--frames", folder,
                                       "--strip", stripPath, "--save", "1,2,3,4,5"});
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0u) << run.errors;

    const std::vector<std::string> output = Lines(run.output);
    EXPECT_NE(std::find(output.begin(), output.end(),
                        "  display name      \"Tinctorama\" (10 characters)"),
              output.end());
    Rect rect{};
    int width = 0, height = 0;
    for (const std::string& line : output)
        std::sscanf(
            line.c_str(),
            "window: client area %d x %d, drawing rectangle top %d left %d bottom %d right %d",
            &width, &height, &rect.top, &rect.left, &rect.bottom, &rect.right);
    ASSERT_GT(rect.right, rect.left) << run.output;
    ASSERT_GT(rect.bottom, rect.top) << run.output;

    std::vector<uint8_t> pngBytes;
    if (std::FILE* file = std::fopen(stripPath.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(file)) != EOF) pngBytes.push_back(static_cast<uint8_t>(c));
        std::fclose(file);
    }
    const auto strip = ReadPng(pngBytes);
    ASSERT_TRUE(strip.has_value()) << strip.error();
    // Frames side by side, 6 pixels apart and around.
    EXPECT_EQ(strip->width, static_cast<int>(6 + frames * static_cast<size_t>(width + 6)));
    EXPECT_EQ(strip->height, height + 12);

    for (size_t f = 0; f < frames; ++f) {
        const FrameCase& c = FrameCases[f];
        SCOPED_TRACE(c.what);
        char name[32];
        std::snprintf(name, sizeof name, "frame_%04u.bmp", static_cast<unsigned>(f + 1));
        const auto picture = imagefiles::LoadBmp(Joined(folder, name));
        ASSERT_TRUE(picture.has_value()) << name;
        ASSERT_EQ(picture->width, width);
        ASSERT_EQ(picture->height, height);
        size_t wrong = 0;
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x) wrong += picture->Rgb(x, y) != c.rgb;
        EXPECT_EQ(wrong, 0u) << "pixels of the drawing rectangle not filled with the level colour";
        // The host's margin just outside the rectangle is untouched by the plug-in.
        EXPECT_EQ(picture->Rgb(rect.left - 1, rect.top - 1), MarginRgb());
        EXPECT_EQ(picture->Rgb(rect.right, rect.top), MarginRgb());
        EXPECT_EQ(picture->Rgb(rect.left, rect.top - 1), MarginRgb());
        // The strip holds the same frame in its place.
        const int left = 6 + static_cast<int>(f) * (width + 6);
        EXPECT_EQ(strip->Rgb(left + (rect.left + rect.right) / 2, 6 + (rect.top + rect.bottom) / 2),
                  c.rgb);
    }
}

}  // namespace
