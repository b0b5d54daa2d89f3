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
// The clock counts whole frames, and a time is its frames over the rate: exact to the frame.
// (Compared exactly, a time need not equal itself: 32-bit x86 code may hold one in an 80-bit
// register and another rounded to a double in memory.)
constexpr double HalfAFrame = 0.5 / 44100;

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
    EXPECT_EQ(clock.PlayedFrames(), 0u);
    EXPECT_NEAR(clock.Position(), 0.0, HalfAFrame);
    clock.Play(Frames(4410));  // a tenth of a second
    uint64_t last = 0;
    ASSERT_TRUE(win32::WaitUntil(
        [&] {
            const uint64_t now = clock.PlayedFrames();
            EXPECT_GE(now, last);  // never back
            last = now;
            return now >= 4410;
        },
        Generous, 1));
    Sleep(50);
    EXPECT_EQ(clock.PlayedFrames(), 4410u);  // nothing beyond what it was given
    EXPECT_NEAR(clock.Position(), 0.1, HalfAFrame);

    clock.Play(Frames(44100));
    ASSERT_TRUE(win32::WaitUntil([&] { return clock.PlayedFrames() > 4410; }, Generous, 1));
    clock.Pause();
    const uint64_t paused = clock.PlayedFrames();
    const double pausedAt = clock.Position();
    EXPECT_NEAR(pausedAt, static_cast<double>(paused) / 44100, HalfAFrame);
    Sleep(60);
    EXPECT_EQ(clock.PlayedFrames(), paused);
    EXPECT_NEAR(clock.Position(), pausedAt, HalfAFrame);
    clock.Resume();
    ASSERT_TRUE(win32::WaitUntil([&] { return clock.PlayedFrames() > paused; }, Generous, 1));
    clock.Stop();
    const uint64_t stopped = clock.PlayedFrames();
    const double stoppedAt = clock.Position();
    EXPECT_NEAR(stoppedAt, static_cast<double>(stopped) / 44100, HalfAFrame);
    Sleep(30);
    EXPECT_EQ(clock.PlayedFrames(), stopped);
    EXPECT_NEAR(clock.Position(), stoppedAt, HalfAFrame);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

}  // namespace
