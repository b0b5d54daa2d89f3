// The shipped hostsim.exe in real time, worked from outside while it plays: keys pressed in its
// window, the actions of a user at times of the playback, and a plug-in rebuilt under it with
// --watch. The tests wait for what the program does (with generous bounds), never for a time.
#include <gtest/gtest.h>

#include "testing/test_helpers.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "live_hostsim.h"
#include "win32/child_process.h"
#include "tools/hostsim/tests/run_hostsim.h"
#include "win32/wait_until.h"
#include "tools/hostsim/songs/tests/wav_builder.h"

namespace {

constexpr char Fixture[] = "hostsim_fixture_sound.dll";
using win32::ChildProcess;

bool IsFrame(const std::string& line) {
    return line.rfind("handler vrnd", 0) == 0 || line.rfind("trace: handler \"vrnd\"", 0) == 0;
}

bool IsNull(const std::string& line) {
    return line == "handler null" || line.rfind("trace: handler \"null\"", 0) == 0;
}

// Each run of frames and their nulls as one line "frames"; repaints ("vupd") left out, as they
// come whenever the system asks; only lines that begin with `prefix`.
std::vector<std::string> Folded(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> folded;
    for (const std::string& line : lines) {
        if (line.rfind(prefix, 0) != 0 || line.find("vupd") != std::string::npos) continue;
        if (IsFrame(line) || IsNull(line)) {
            if (folded.empty() || folded.back() != "frames") folded.push_back("frames");
            continue;
        }
        folded.push_back(line);
    }
    return folded;
}

// Whether a frame follows the last line of `lines` that is `marker` (and there is one).
bool FrameAfter(const std::vector<std::string>& lines, const std::string& marker,
                size_t occurrence = 1) {
    size_t seen = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(marker, 0) == 0 && ++seen == occurrence)
            return std::any_of(lines.begin() + static_cast<std::ptrdiff_t>(i), lines.end(),
                               IsFrame);
    }
    return false;
}

size_t CountOf(const std::vector<std::string>& lines, const std::string& start) {
    return static_cast<size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; }));
}

std::vector<uint8_t> ToneWav(double seconds, uint32_t rate) {
    WavShape shape;
    shape.sampleRate = rate;
    shape.channels = 1;
    shape.data = Samples16(std::vector<int16_t>(static_cast<size_t>(seconds * rate), 8192));
    return BuildWav(shape);
}

// The lines hostsim wrote itself: a sound library that the system loads into it may write its
// own on the same standard error.
std::vector<std::string> Said(const std::string& errors) {
    std::vector<std::string> said;
    for (const std::string& line : Lines(errors))
        if (line.rfind("hostsim: ", 0) == 0) said.push_back(line);
    return said;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

struct ClosingCase {
    const char* name;
    UINT message;
    WPARAM wParam;
};

const ClosingCase ClosingCases[] = {
    {"Esc", WM_KEYDOWN, VK_ESCAPE},
    {"the close box", WM_SYSCOMMAND, SC_CLOSE},
};

void PrintTo(const ClosingCase& c, std::ostream* out) { *out << c.name; }

class HostsimKeys : public testing::TestWithParam<ClosingCase> {};

// Space pauses and resumes, N and Right skip, and the run ends as the row closes it; the title
// follows the song and its state.
TEST_P(HostsimKeys, SendTheMessagesInThePlayersOrder) {
    const std::string folder = FreshFolder("keys");
    const std::string log = Joined(folder, "log.txt");
    std::vector<std::string> arguments = {"--quiet"};
    for (const char* name : {"e.wav", "f.wav", "g.wav"}) {
        ASSERT_TRUE(WriteFileBytes(Joined(folder, name), ToneWav(30, 8000)));
        arguments.insert(arguments.end(), {"--audio", Joined(folder, name)});
    }
    arguments.push_back(Fixture);
    ChildProcess hostsim = StartHostsim(arguments, {"HOSTSIM_FIXTURE_LOG=" + log});
    const auto logged = [&] { return Lines(ReadFileText(log)); };

    HWND window = nullptr;
    ASSERT_TRUE(win32::WaitUntil(
        [&] { return (window = WindowOf(hostsim.ProcessId())) != nullptr; }, Patience));
    ASSERT_TRUE(win32::WaitUntil([&] { return FrameAfter(logged(), "handler vply"); }, Patience));
    EXPECT_EQ(TitleOf(window).rfind("e.wav  0:", 0), 0u) << TitleOf(window);
    EXPECT_TRUE(EndsWith(TitleOf(window), " / 0:30 - hostsim: Fixture")) << TitleOf(window);

    PostMessageA(window, WM_KEYDOWN, VK_SPACE, 0);
    // Space held down repeats; one press pauses once.
    PostMessageA(window, WM_KEYDOWN, VK_SPACE, LPARAM{1} << 30);
    ASSERT_TRUE(win32::WaitUntil([&] { return CountOf(logged(), "handler vpau") == 1; }, Patience));
    EXPECT_TRUE(win32::WaitUntil(
        [&] { return EndsWith(TitleOf(window), " / 0:30 (paused) - hostsim: Fixture"); }, Patience))
        << TitleOf(window);
    PostMessageA(window, WM_KEYDOWN, VK_SPACE, 0);
    ASSERT_TRUE(win32::WaitUntil([&] { return FrameAfter(logged(), "handler vunp"); }, Patience));

    PostMessageA(window, WM_KEYDOWN, 'N', 0);
    ASSERT_TRUE(
        win32::WaitUntil([&] { return FrameAfter(logged(), "handler ctrk", 1); }, Patience));
    EXPECT_TRUE(
        win32::WaitUntil([&] { return TitleOf(window).rfind("f.wav  0:", 0) == 0; }, Patience))
        << TitleOf(window);
    PostMessageA(window, WM_KEYDOWN, VK_RIGHT, 0);
    ASSERT_TRUE(
        win32::WaitUntil([&] { return FrameAfter(logged(), "handler ctrk", 2); }, Patience));

    PostMessageA(window, GetParam().message, GetParam().wParam, 0);
    const auto exitCode = hostsim.WaitForExit(Patience);
    ASSERT_TRUE(exitCode.has_value());
    EXPECT_EQ(*exitCode, 0u) << hostsim.Errors();
    const std::vector<std::string> expected = {
        "entry init",
        "handler init",
        "handler show rect 12 12 124 228 in a client area of 240 x 150",
        "handler vply track given stream given",
        "frames",
        "handler vpau",
        "handler vunp",
        "frames",
        "handler ctrk track given stream given",
        "frames",
        "handler ctrk track given stream given",
        "frames",
        "handler vstp",
        "handler hide",
        "handler clr ",
        "entry clr "};
    EXPECT_EQ(Folded(logged(), ""), expected);
}

INSTANTIATE_TEST_SUITE_P(Closing, HostsimKeys, testing::ValuesIn(ClosingCases),
                         test_helpers::CaseName);

// While the user drags the window or its frame, the system holds the program in a loop of its own
// until the drag ends (here by the keyboard: the window menu's Move and Size, ended with Enter).
// The frames go on meanwhile, and each new size sends "swin" at once.
TEST(HostsimWindow, PlaysOnWhileMovedAndSized) {
    const std::string folder = FreshFolder("held");
    const std::string log = Joined(folder, "log.txt");
    const std::string song = Joined(folder, "j.wav");
    ASSERT_TRUE(WriteFileBytes(song, ToneWav(60, 8000)));
    ChildProcess hostsim = StartHostsim({"--quiet", "--mute", "--audio", song, Fixture},
                                        {"HOSTSIM_FIXTURE_LOG=" + log});
    const auto logged = [&] { return Lines(ReadFileText(log)); };
    const auto framesAfter = [&](const std::string& marker) {
        const std::vector<std::string> lines = logged();
        size_t last = lines.size();
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].rfind(marker, 0) == 0) last = i;
        if (last == lines.size()) return size_t{0};
        return static_cast<size_t>(
            std::count_if(lines.begin() + static_cast<std::ptrdiff_t>(last), lines.end(), IsFrame));
    };
    HWND window = nullptr;
    ASSERT_TRUE(win32::WaitUntil(
        [&] { return (window = WindowOf(hostsim.ProcessId())) != nullptr; }, Patience));
    ASSERT_TRUE(win32::WaitUntil([&] { return FrameAfter(logged(), "handler vply"); }, Patience));

    // Held while moved: twenty frames go out before the move ends.
    size_t before = CountOf(logged(), "handler vrnd");
    PostMessageA(window, WM_SYSCOMMAND, SC_MOVE, 0);
    EXPECT_TRUE(win32::WaitUntil([&] { return CountOf(logged(), "handler vrnd") > before + 20; },
                                 Patience));
    PostMessageA(window, WM_KEYDOWN, VK_RETURN, 0);

    // Held while sized: the arrow key takes an edge and moves it, until a new size has come.
    PostMessageA(window, WM_SYSCOMMAND, SC_SIZE, 0);
    EXPECT_TRUE(win32::WaitUntil(
        [&] {
            if (CountOf(logged(), "handler swin") > 0) return true;
            PostMessageA(window, WM_KEYDOWN, VK_RIGHT, 0);
            return false;
        },
        Patience, 200));
    EXPECT_TRUE(win32::WaitUntil([&] { return framesAfter("handler swin") > 20; }, Patience))
        << ReadFileText(log).substr(0, 3000);
    PostMessageA(window, WM_KEYDOWN, VK_RETURN, 0);

    // The program's own loop has the window again: its keys work.
    PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
    const auto exitCode = hostsim.WaitForExit(Patience);
    ASSERT_TRUE(exitCode.has_value());
    EXPECT_EQ(*exitCode, 0u) << hostsim.Errors();
    std::vector<std::string> folded;
    for (const std::string& line : Folded(logged(), ""))
        folded.push_back(line.rfind("handler swin", 0) == 0 ? "handler swin" : line);
    folded.erase(std::unique(folded.begin(), folded.end()), folded.end());
    const std::vector<std::string> expected = {
        "entry init",
        "handler init",
        "handler show rect 12 12 124 228 in a client area of 240 x 150",
        "handler vply track given stream given",
        "frames",
        "handler swin",
        "frames",
        "handler vstp",
        "handler hide",
        "handler clr ",
        "entry clr "};
    EXPECT_EQ(folded, expected);
    // Each "swin" brings the drawing rectangle of the new client area: the margin of 12 pixels
    // and the label's 26 below, as the first "show" has them.
    size_t sizes = 0;
    for (const std::string& line : logged()) {
        int top, left, bottom, right;
        long width, height;
        if (std::sscanf(line.c_str(), "handler swin rect %d %d %d %d in a client area of %ld x %ld",
                        &top, &left, &bottom, &right, &width, &height) != 6)
            continue;
        ++sizes;
        EXPECT_TRUE(width != 240 || height != 150) << line;
        EXPECT_EQ(top, 12) << line;
        EXPECT_EQ(left, 12) << line;
        EXPECT_EQ(right, width - 12) << line;
        EXPECT_EQ(bottom, height - 26) << line;
    }
    EXPECT_GT(sizes, 0u);
}

// A user's actions replayed in real time, on the playback's clock: the pause holds the song, so
// the frame after the resume is the one after the last before the pause.
TEST(HostsimActions, ReplayInRealTimeOnThePlaybacksClock) {
    const std::string folder = FreshFolder("actions");
    const std::string first = Joined(folder, "h.wav");
    const std::string second = Joined(folder, "i.wav");
    ASSERT_TRUE(WriteFileBytes(first, ToneWav(7, 8000)));
    ASSERT_TRUE(WriteFileBytes(second, ToneWav(7, 8000)));
    const HostsimRun run =
        RunHostsim({"--trace", "--audio", first, "--audio", second, "--actions",
                    "2.5:pause,3:resume,4:size=640x200,6:next,8:close", Fixture});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u) << run.errors;
    const std::vector<std::string> lines = Lines(run.output);
    const std::vector<std::string> expected = {
        "trace: host    \"rvis\" (record) -> 0 (ok)",
        "trace: entry   \"init\" (PluginInitInfo) -> 0 (ok)",
        "trace: handler \"init\" (VisualInitInfo) -> 0 (ok)",
        "trace: handler \"show\" (WindowInfo) -> 0 (ok)",
        "trace: handler \"vply\" (PlaybackInfo) -> 0 (ok)",
        "frames",
        "trace: action  pause at 2.50 s",
        "trace: handler \"vpau\" -> 0 (ok)",
        "trace: action  resume at 3.00 s",
        "trace: handler \"vunp\" -> 0 (ok)",
        "frames",
        "trace: action  size=640x200 at 4.00 s",
        "trace: handler \"swin\" (WindowInfo, client area 640 x 200, rect 12 12 174 628) -> 0 (ok)",
        "frames",
        "trace: action  next at 6.00 s",
        "trace: handler \"ctrk\" (PlaybackInfo) -> 0 (ok)",
        "frames",
        "trace: action  close at 8.00 s",
        "trace: handler \"vstp\" -> 0 (ok)",
        "trace: handler \"hide\" -> 0 (ok)",
        "trace: handler \"clr \" -> 0 (ok)",
        "trace: entry   \"clr \" -> 0 (ok)",
    };
    EXPECT_EQ(Folded(lines, "trace: "), expected) << run.output.substr(0, 4000);

    // The frames on both sides of the pause, and those of the first song before the skip.
    unsigned beforePause = 0, afterResume = 0, lastOfFirst = 0, stamp = 0;
    bool paused = false, resumed = false, skipped = false;
    for (const std::string& line : lines) {
        unsigned frame = 0;
        if (line.find("\"vpau\"") != std::string::npos) paused = true;
        if (line.find("\"vunp\"") != std::string::npos) resumed = true;
        if (line.find("\"ctrk\"") != std::string::npos) skipped = true;
        if (std::sscanf(line.c_str(), "trace: handler \"vrnd\" (frame %u, stamp %u)", &frame,
                        &stamp) != 2 ||
            skipped)
            continue;
        if (!paused) beforePause = frame;
        if (resumed && afterResume == 0) afterResume = frame;
        lastOfFirst = stamp;
    }
    EXPECT_EQ(afterResume, beforePause + 1);
    // 6 s of the player's clock with half a second paused is 5.5 s into the first song. The pause
    // is timed on the wall clock and the song on the device's, so the skip may come a little
    // after the frame that begins at 5.504 s (86 frames of 512 samples at 8000 Hz) is due: one
    // frame of leeway.
    EXPECT_LE(lastOfFirst, 5504u);
    EXPECT_GT(lastOfFirst, 2500u);
}

// A build's new file in place of the old one at once, as a linker's rename gives it: a watcher
// never sees it half written.
bool Rebuild(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string written = path + ".new";
    return WriteFileBytes(written, bytes) &&
           MoveFileExA(written.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

// --watch: a new build replaces the plug-in at the same place of the song; a broken one, or one
// that registers wrongly, is one line and the build before it plays on.
TEST(HostsimWatch, ReloadsANewBuildAndKeepsTheOldOneForABrokenOne) {
    const std::string folder = FreshFolder("watch");
    const std::string plugin = Joined(folder, "plug.dll");
    const std::vector<uint8_t> sound = ReadFileBytes(win32::PathBeside(Fixture));
    const std::vector<uint8_t> wrongSize =
        ReadFileBytes(win32::PathBeside("hostsim_fixture_wrong_size.dll"));
    ASSERT_FALSE(sound.empty());
    ASSERT_FALSE(wrongSize.empty());
    ASSERT_TRUE(WriteFileBytes(plugin, sound));
    ChildProcess hostsim =
        StartHostsim({"--trace", "--mute", "--seconds", "120", "--watch", plugin});
    const auto traced = [&] { return Lines(hostsim.Output()); };
    const auto framesSoFar = [&] { return CountOf(traced(), "trace: handler \"vrnd\""); };
    const std::string registered = "trace: host    \"rvis\" (record) -> 0 (ok)";
    ASSERT_TRUE(win32::WaitUntil([&] { return FrameAfter(traced(), registered); }, Patience));

    // The same plug-in built again: a second registration, and frames after it.
    ASSERT_TRUE(Rebuild(plugin, sound));
    ASSERT_TRUE(win32::WaitUntil([&] { return FrameAfter(traced(), registered, 2); }, Patience))
        << hostsim.Output().substr(0, 2000) << hostsim.Errors();

    const std::string oldOnePlaysOn = "; the old one plays on";
    const std::string cannotPlay = "hostsim: the new build of " + plugin + " cannot play: ";
    ASSERT_TRUE(Rebuild(plugin, wrongSize));
    ASSERT_TRUE(win32::WaitUntil([&] { return Said(hostsim.Errors()).size() == 1; }, Patience));
    size_t frames = framesSoFar();
    EXPECT_TRUE(win32::WaitUntil([&] { return framesSoFar() > frames + 10; }, Patience));

    ASSERT_TRUE(Rebuild(plugin, {'n', 'o', ' ', 'c', 'o', 'd', 'e'}));
    ASSERT_TRUE(win32::WaitUntil([&] { return Said(hostsim.Errors()).size() == 2; }, Patience));
    frames = framesSoFar();
    EXPECT_TRUE(win32::WaitUntil([&] { return framesSoFar() > frames + 10; }, Patience));

    HWND window = WindowOf(hostsim.ProcessId());
    ASSERT_NE(window, nullptr);
    PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    const auto exitCode = hostsim.WaitForExit(Patience);
    ASSERT_TRUE(exitCode.has_value());
    EXPECT_EQ(*exitCode, 0u) << hostsim.Errors();

    const std::vector<std::string> errors = Said(hostsim.Errors());
    ASSERT_EQ(errors.size(), 2u) << hostsim.Errors();
    EXPECT_EQ(errors[0], cannotPlay +
                             "the registration record says it is 120 bytes; the layout has 124" +
                             oldOnePlaysOn);
    EXPECT_EQ(errors[1].rfind(cannotPlay + "cannot load " + plugin + ": ", 0), 0u) << errors[1];
    EXPECT_TRUE(EndsWith(errors[1], oldOnePlaysOn)) << errors[1];

    const std::vector<std::string> lines = traced();
    EXPECT_EQ(CountOf(lines, "reloaded " + plugin + ": \"Fixture\" plays on at 0:"), 1u);
    std::vector<std::string> expected = {
        registered,
        "trace: entry   \"init\" (PluginInitInfo) -> 0 (ok)",
        "trace: handler \"init\" (VisualInitInfo) -> 0 (ok)",
        "trace: handler \"show\" (WindowInfo) -> 0 (ok)",
        "trace: handler \"vply\" (PlaybackInfo) -> 0 (ok)",
        "frames",
        // The new build registers and makes its instance, the old instance ends in the player's
        // order and its library goes, and the new one takes the window.
        registered,
        "trace: entry   \"init\" (PluginInitInfo) -> 0 (ok)",
        "trace: handler \"init\" (VisualInitInfo) -> 0 (ok)",
        "trace: handler \"vstp\" -> 0 (ok)",
        "trace: handler \"hide\" -> 0 (ok)",
        "trace: handler \"clr \" -> 0 (ok)",
        "trace: entry   \"clr \" -> 0 (ok)",
        "trace: handler \"show\" (WindowInfo) -> 0 (ok)",
        "trace: handler \"vply\" (PlaybackInfo) -> 0 (ok)",
        "frames",
        // The build that registers wrongly is refused and let go; the broken one never loads.
        "trace: host    \"rvis\" (record) -> -4 (unhandled)",
        "trace: entry   \"init\" (PluginInitInfo) -> -4 (unhandled)",
        "trace: entry   \"clr \" -> 0 (ok)",
        "frames",
        "trace: handler \"vstp\" -> 0 (ok)",
        "trace: handler \"hide\" -> 0 (ok)",
        "trace: handler \"clr \" -> 0 (ok)",
        "trace: entry   \"clr \" -> 0 (ok)",
    };
    EXPECT_EQ(Folded(lines, "trace: "), expected);

    // The new build goes on where the old one was, not from the start of the song.
    unsigned lastOld = 0, firstNew = 0, stamp = 0, frame = 0;
    size_t registrations = 0;
    for (const std::string& line : lines) {
        if (line == registered) ++registrations;
        if (std::sscanf(line.c_str(), "trace: handler \"vrnd\" (frame %u, stamp %u)", &frame,
                        &stamp) != 2)
            continue;
        if (registrations == 1) lastOld = stamp;
        if (registrations == 2 && firstNew == 0) firstNew = stamp;
    }
    EXPECT_GT(firstNew, lastOld);
    EXPECT_LT(firstNew, lastOld + 2000);

    // The private copies went with their libraries.
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string copies =
        std::string(temp) + "hostsim-watch-" + std::to_string(hostsim.ProcessId());
    EXPECT_EQ(GetFileAttributesA(copies.c_str()), INVALID_FILE_ATTRIBUTES) << copies;
}

}  // namespace
