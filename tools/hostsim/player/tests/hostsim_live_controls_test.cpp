// The shipped hostsim.exe in real time, its menu and its events worked from outside while it
// plays: the menu of the right click chosen by its keys, the song going on meanwhile, and keys
// and clicks passed on to the plug-in; and a seek, after which the frames come from the new
// place while the sound plays from there. The tests wait for what the program does.
#include <gtest/gtest.h>

#include "testing/test_helpers.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "live_hostsim.h"
#include "tools/hostsim/songs/tests/wav_builder.h"
#include "tools/hostsim/tests/run_hostsim.h"
#include "win32/wait_until.h"

namespace {

constexpr char Fixture[] = "hostsim_fixture_sound.dll";

std::vector<uint8_t> ToneWav(double seconds) {
    WavShape shape;
    shape.sampleRate = 8000;
    shape.channels = 1;
    shape.data = Samples16(std::vector<int16_t>(static_cast<size_t>(seconds * 8000), 8192));
    return BuildWav(shape);
}

bool IsFrame(const std::string& line) { return line.rfind("handler vrnd", 0) == 0; }

size_t FramesAfter(const std::vector<std::string>& lines, const std::string& marker) {
    const auto at = std::find(lines.begin(), lines.end(), marker);
    if (at == lines.end()) return 0;
    return static_cast<size_t>(std::count_if(at, lines.end(), IsFrame));
}

size_t FrameCount(const std::vector<std::string>& lines) {
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), IsFrame));
}

// Opens the window's menu where a right click would, and chooses its item `item` (from 1) by
// the keys, once `whileOpen` holds (or at once).
void ChooseFromMenu(HWND window, int item, const std::function<bool()>& whileOpen = nullptr) {
    POINT at{40, 40};
    ClientToScreen(window, &at);
    PostMessageA(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), MAKELPARAM(at.x, at.y));
    if (whileOpen) {
        EXPECT_TRUE(win32::WaitUntil(whileOpen, Patience));
    }
    for (int i = 0; i < item; ++i) PostMessageA(window, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageA(window, WM_KEYDOWN, VK_RETURN, 0);
}

TEST(HostsimMenu, SendsSettingsAndTheSwitchWhileTheSongPlaysOn) {
    const std::string folder = FreshFolder("menu");
    const std::string log = Joined(folder, "log.txt");
    const std::string song = Joined(folder, "m.wav");
    ASSERT_TRUE(WriteFileBytes(song, ToneWav(60)));
    win32::ChildProcess hostsim = StartHostsim({"--quiet", "--mute", "--audio", song, Fixture},
                                               {"HOSTSIM_FIXTURE_LOG=" + log});
    const auto logged = [&] { return Lines(ReadFileText(log)); };
    HWND window = nullptr;
    ASSERT_TRUE(win32::WaitUntil(
        [&] { return (window = WindowOf(hostsim.ProcessId())) != nullptr; }, Patience));
    ASSERT_TRUE(win32::WaitUntil([&] { return FrameCount(logged()) > 0; }, Patience));

    // The frames go on while the menu is open.
    const size_t before = FrameCount(logged());
    ChooseFromMenu(window, 1, [&] { return FrameCount(logged()) > before + 20; });
    ASSERT_TRUE(
        win32::WaitUntil([&] { return FramesAfter(logged(), "handler setp") > 5; }, Patience))
        << ReadFileText(log).substr(0, 3000);

    ChooseFromMenu(window, 2);
    ASSERT_TRUE(win32::WaitUntil(
        [&] {
            const auto lines = logged();
            return std::find(lines.begin(), lines.end(), "handler voff") != lines.end();
        },
        Patience));
    ChooseFromMenu(window, 2);
    ASSERT_TRUE(
        win32::WaitUntil([&] { return FramesAfter(logged(), "handler von ") > 5; }, Patience));

    // A key and a click that the player does not use reach the plug-in with their records.
    PostMessageA(window, WM_KEYDOWN, 'K', 0x00250001);
    PostMessageA(window, WM_KEYUP, 'K', static_cast<LPARAM>(0xC0250001u));
    PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 40));
    PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
    const auto exitCode = hostsim.WaitForExit(Patience);
    ASSERT_TRUE(exitCode.has_value());
    EXPECT_EQ(*exitCode, 0u) << hostsim.Errors();

    // Everything but the frames and the repaints, in order; no frame while switched off.
    std::vector<std::string> said;
    bool off = false;
    for (const std::string& line : logged()) {
        if (line == "handler voff") off = true;
        if (line == "handler von ") off = false;
        if (IsFrame(line)) {
            EXPECT_FALSE(off) << "a frame while the visualizer is off";
        }
        if (!IsFrame(line) && line != "handler null" && line != "handler vupd")
            said.push_back(line);
    }
    const std::vector<std::string> expected = {
        "entry init",
        "handler init",
        "handler show rect 12 12 124 228 in a client area of 240 x 150",
        "handler vply track given stream given",
        "handler setp",
        "handler voff",
        "handler von ",
        "handler vevt key down 0x4B",
        "handler vevt key up 0x4B",
        "handler vevt left button down at 30 40",
        "handler vstp",
        "handler hide",
        "handler clr ",
        "entry clr "};
    EXPECT_EQ(said, expected);
}

// A seek of 3 s on at 1 s: the frames before it are those of the first second, the ones after
// it begin at 4 s, and the song ends at its end.
TEST(HostsimSeek, SendsTheFramesFromTheNewPlaceAsTheyAreHeard) {
    const std::string folder = FreshFolder("seek");
    const std::string log = Joined(folder, "log.txt");
    const std::string song = Joined(folder, "s.wav");
    ASSERT_TRUE(WriteFileBytes(song, ToneWav(6)));
    const HostsimRun run =
        RunHostsim({"--quiet", "--audio", song, "--actions", "1:seek=+3", Fixture},
                   {"HOSTSIM_FIXTURE_LOG=" + log});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u) << run.errors;
    std::vector<unsigned> stamps;
    for (const std::string& line : Lines(ReadFileText(log))) {
        unsigned stamp = 0;
        if (std::sscanf(line.c_str(), "handler vrnd stamp %u", &stamp) == 1)
            stamps.push_back(stamp);
    }
    ASSERT_GT(stamps.size(), 20u);
    size_t jump = 1;  // the frame after the widest step
    for (size_t i = 1; i < stamps.size(); ++i) {
        ASSERT_GT(stamps[i], stamps[i - 1]) << "frame " << i;
        if (stamps[i] - stamps[i - 1] > stamps[jump] - stamps[jump - 1]) jump = i;
    }
    // The frame heard at 1 s is within a frame of it; the one after the seek 3 s on from there.
    EXPECT_NEAR(stamps[jump - 1], 1000, 130);
    EXPECT_NEAR(stamps[jump], stamps[jump - 1] + 3000, 130);
    EXPECT_GE(stamps.back(), 5900u);
}

}  // namespace
