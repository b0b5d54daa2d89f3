// The shipped hostsim.exe while the user holds the mouse down on its caption: the system holds
// the program in its loop of moving the window until the button comes up. A playlist plays on
// meanwhile, from one song into the next at the time the first one ends.
#include <gtest/gtest.h>

#include "testing/test_helpers.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "live_hostsim.h"
#include "tools/hostsim/songs/tests/wav_builder.h"
#include "tools/hostsim/tests/run_hostsim.h"
#include "win32/wait_until.h"

namespace {

constexpr char Fixture[] = "hostsim_fixture_sound.dll";

// Whether the thread of `window` is in the system's loop of moving or sizing a window.
bool HeldInMoveLoop(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) &&
           (info.flags & GUI_INMOVESIZE) != 0;
}

std::vector<uint8_t> ToneWav(double seconds, uint32_t rate) {
    WavShape shape;
    shape.sampleRate = rate;
    shape.channels = 1;
    shape.data = Samples16(std::vector<int16_t>(static_cast<size_t>(seconds * rate), 8192));
    return BuildWav(shape);
}

// Of hostsim's --timing log, when frame 1 of each song was sent, in seconds.
std::map<unsigned, double> FirstFramesSent(const std::string& path) {
    std::map<unsigned, double> sent;
    const std::vector<std::string> lines = Lines(ReadFileText(path));
    double frequency = 0;
    if (!lines.empty()) std::sscanf(lines[0].c_str(), "hostsim timing: counter %lf", &frequency);
    for (const std::string& line : lines) {
        unsigned song = 0, frame = 0;
        unsigned long long ticks = 0;
        if (std::sscanf(line.c_str(), "song %u frame %u sent %llu", &song, &frame, &ticks) == 3 &&
            frame == 1 && frequency > 0)
            sent[song] = static_cast<double>(ticks) / frequency;
    }
    return sent;
}

bool HasLineStarting(const std::vector<std::string>& lines, const std::string& start) {
    for (const std::string& line : lines)
        if (line.rfind(start, 0) == 0) return true;
    return false;
}

TEST(HostsimHeld, CaptionHeldAcrossTheEndOfASongPlaysTheNextOnTime) {
    const std::string folder = FreshFolder("caption_held");
    const std::string log = Joined(folder, "log.txt");
    const std::string timing = Joined(folder, "timing.txt");
    const std::string first = Joined(folder, "first.wav");
    const std::string second = Joined(folder, "second.wav");
    constexpr DWORD FirstSeconds = 3;
    ASSERT_TRUE(WriteFileBytes(first, ToneWav(FirstSeconds, 8000)));
    ASSERT_TRUE(WriteFileBytes(second, ToneWav(30, 8000)));
    win32::ChildProcess hostsim = StartHostsim(
        {"--quiet", "--mute", "--timing", timing, "--audio", first, "--audio", second, Fixture},
        {"HOSTSIM_FIXTURE_LOG=" + log});
    const auto logged = [&] { return Lines(ReadFileText(log)); };
    HWND window = nullptr;
    ASSERT_TRUE(win32::WaitUntil(
        [&] { return (window = WindowOf(hostsim.ProcessId())) != nullptr; }, Patience));
    ASSERT_TRUE(
        win32::WaitUntil([&] { return HasLineStarting(logged(), "handler vrnd"); }, Patience));
    ASSERT_FALSE(HasLineStarting(logged(), "handler ctrk"));

    // The button goes down on the caption and stays down.
    RECT outer{};
    GetWindowRect(window, &outer);
    const LONG x = (outer.left + outer.right) / 2;
    const LONG y = outer.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
    PostMessageA(window, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(x, y));
    ASSERT_TRUE(win32::WaitUntil([&] { return HeldInMoveLoop(window); }, Patience));

    // The first song ends within its three seconds; the second begins while the button is down.
    const auto secondPlays = [&] {
        const std::vector<std::string> lines = logged();
        bool changed = false;
        for (const std::string& line : lines) {
            if (line.rfind("handler ctrk", 0) == 0) changed = true;
            if (changed && line.rfind("handler vrnd", 0) == 0) return true;
        }
        return false;
    };
    EXPECT_TRUE(win32::WaitUntil(secondPlays, FirstSeconds * 1000 + 10000));
    EXPECT_TRUE(
        win32::WaitUntil([&] { return TitleOf(window).rfind("second.wav  0:", 0) == 0; }, 10000))
        << TitleOf(window);
    EXPECT_TRUE(HeldInMoveLoop(window)) << "the hold ended before the second song began";

    PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    ASSERT_TRUE(win32::WaitUntil([&] { return !HeldInMoveLoop(window); }, Patience));
    PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
    const auto exitCode = hostsim.WaitForExit(Patience);
    ASSERT_TRUE(exitCode.has_value());
    EXPECT_EQ(*exitCode, 0u) << hostsim.Errors();

    // Its first frame went when the first song's last sample had been heard.
    const std::map<unsigned, double> sent = FirstFramesSent(timing);
    ASSERT_EQ(sent.count(1), 1u);
    ASSERT_EQ(sent.count(2), 1u);
    EXPECT_NEAR(sent.at(2) - sent.at(1), FirstSeconds, 0.1);
}

}  // namespace
