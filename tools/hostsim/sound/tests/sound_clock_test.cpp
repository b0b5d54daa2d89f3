// The clock that paces hostsim's frames, muted: the same counting as a device's, by the
// performance counter. What it must never do, whatever the timing: count frames it was not given,
// move while paused, or go back.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "tools/hostsim/sound/audio_output.h"
#include "tools/hostsim/sound/sound_clock.h"
#include "win32/wait_until.h"

namespace {

using hostsim::PcmFormat;
using hostsim::SampleKind;

constexpr PcmFormat Stereo16{SampleKind::Integer, 2, 16, 44100, 0};
constexpr DWORD Generous = 10000;  // milliseconds: far beyond what the counting takes

std::vector<uint8_t> Frames(size_t count) { return std::vector<uint8_t>(count * 4, 0x11); }

TEST(ClockOutput, CountsOnlyWhatItWasGivenAndStandsStillWhilePaused) {
    auto output = hostsim::MakeClockOutput();
    ASSERT_TRUE(output->Open(Stereo16).has_value());
    EXPECT_EQ(*output->PlayedFrames(), 0u);
    // It takes a fifth of a second ahead at most, and nothing more until some of it is heard.
    const size_t room = output->Room();
    EXPECT_EQ(room, 44100u / 5);
    ASSERT_TRUE(output->Write(Frames(room)).has_value());
    EXPECT_EQ(output->Room(), 0u);
    // Counted up to what was written, and no further however long it waits.
    ASSERT_TRUE(win32::WaitUntil([&] { return *output->PlayedFrames() == room; }, Generous));
    Sleep(50);
    EXPECT_EQ(*output->PlayedFrames(), room);
    EXPECT_EQ(output->Room(), room);

    ASSERT_TRUE(output->Write(Frames(room)).has_value());
    output->Pause();
    const uint64_t paused = *output->PlayedFrames();
    Sleep(60);
    EXPECT_EQ(*output->PlayedFrames(), paused);
    output->Resume();
    ASSERT_TRUE(win32::WaitUntil([&] { return *output->PlayedFrames() > paused; }, Generous));
    EXPECT_LE(*output->PlayedFrames(), 2 * room);
}

TEST(SoundClock, MutedItPlaysTheFramesHandedOverAndStopsWhereTheyEnd) {
    // Muted is asked for: it is not an output that could not be had, and says nothing.
    std::vector<std::string> warnings;
    hostsim::SoundClock clock(hostsim::OutputChoice::Mute, true,
                              [&](const std::string& line) { warnings.push_back(line); });
    clock.Start(Stereo16);
    EXPECT_EQ(clock.Heard(), 0u);
    // A tenth of a second is not enough to begin with: the stream waits for a fifth.
    clock.Play(Stereo16, Frames(4410));
    Sleep(50);
    EXPECT_EQ(clock.Heard(), 0u);
    clock.Play(Stereo16, Frames(4410 + 2205));  // a quarter of a second in all
    uint64_t last = 0;
    ASSERT_TRUE(win32::WaitUntil(
        [&] {
            const uint64_t now = clock.Heard();
            EXPECT_GE(now, last);  // never back
            last = now;
            return now >= 11025;
        },
        Generous, 1));
    Sleep(50);
    EXPECT_EQ(clock.Heard(), 11025u);  // nothing beyond what it was given

    clock.Play(Stereo16, Frames(44100));
    ASSERT_TRUE(win32::WaitUntil([&] { return clock.Heard() > 11025; }, Generous, 1));
    clock.Pause();
    const uint64_t paused = clock.Heard();
    Sleep(60);
    EXPECT_EQ(clock.Heard(), paused);
    clock.Resume();
    ASSERT_TRUE(win32::WaitUntil([&] { return clock.Heard() > paused; }, Generous, 1));
    clock.Stop();
    const uint64_t stopped = clock.Heard();
    Sleep(30);
    EXPECT_EQ(clock.Heard(), stopped);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

// A stream that ends with less than it begins with plays it all once it is finished; songs of
// the same rate and channels go on one stream, converted to its samples.
TEST(SoundClock, PlaysAShortStreamOnceFinishedAndGoesOnWithSongsOfItsRate) {
    hostsim::SoundClock clock(hostsim::OutputChoice::Mute, true, [](const std::string&) {});
    clock.Start(Stereo16);
    constexpr PcmFormat Float32{SampleKind::Float, 2, 32, 44100, 0};
    constexpr PcmFormat Stereo16Placed{SampleKind::Integer, 2, 16, 44100, 0x3};
    constexpr PcmFormat Mono16{SampleKind::Integer, 1, 16, 44100, 0};
    constexpr PcmFormat Stereo16At48k{SampleKind::Integer, 2, 16, 48000, 0};
    EXPECT_TRUE(clock.Continues(Float32));
    EXPECT_TRUE(clock.Continues(Stereo16Placed));  // the usual places of two channels
    EXPECT_FALSE(clock.Continues(Mono16));
    EXPECT_FALSE(clock.Continues(Stereo16At48k));
    clock.Play(Stereo16, Frames(441));
    clock.Play(Float32, std::vector<uint8_t>(441 * 8, 0));  // converted: 441 frames more
    Sleep(50);
    EXPECT_EQ(clock.Heard(), 0u);
    clock.Finish();
    ASSERT_TRUE(win32::WaitUntil([&] { return clock.Heard() == 882; }, Generous, 1));
    Sleep(30);
    EXPECT_EQ(clock.Heard(), 882u);
    clock.Stop();
    EXPECT_FALSE(clock.Continues(Stereo16));  // no stream to go on
}

}  // namespace
