// The shipped hostsim.exe in real time with plug-ins whose builds go wrong while it plays: with
// --watch, each new build that cannot play is one line, the reason the same file gets at the
// start, and the old build plays on as it was; a build that hangs leaves the window answering, is
// one line, and a mended build takes its place (its copy cleared by the next run); without
// --watch, Esc ends the run, with exit status 1. The tests wait for what the program does (with
// generous bounds), and for a time only to be within a hang's wait; the hangs get the shortest
// time-outs that the tests need.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "live_hostsim.h"
#include "testing/test_helpers.h"
#include "tools/hostsim/songs/tests/wav_builder.h"
#include "tools/hostsim/tests/run_hostsim.h"
#include "win32/child_process.h"
#include "win32/wait_until.h"

namespace {

constexpr char Fixture[] = "hostsim_fixture_sound.dll";

using win32::ChildProcess;

// Whether the window's thread handles a message sent to it within a second.
bool Answers(HWND window) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &result) != 0;
}

size_t CountOf(const std::vector<std::string>& lines, const std::string& start) {
    return static_cast<size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; }));
}

// Lines that begin with `start` after the last one that begins with `marker`.
size_t CountAfter(const std::vector<std::string>& lines, const std::string& marker,
                  const std::string& start) {
    size_t count = 0;
    bool seen = false;
    for (const std::string& line : lines) {
        if (line.rfind(marker, 0) == 0) {
            seen = true;
            count = 0;
        } else if (seen && line.rfind(start, 0) == 0) {
            ++count;
        }
    }
    return count;
}

// The lines hostsim wrote itself: a sound library that the system loads into it may write its
// own on the same standard error.
std::vector<std::string> Said(const std::string& errors) {
    std::vector<std::string> said;
    for (const std::string& line : Lines(errors))
        if (line.rfind("hostsim: ", 0) == 0) said.push_back(line);
    return said;
}

// A build's new file in place of the old one at once, as a linker's rename gives it.
bool Rebuild(const std::string& path, const std::string& fixture) {
    const std::vector<uint8_t> bytes = ReadFileBytes(win32::PathBeside(fixture));
    const std::string written = path + ".new";
    return !bytes.empty() && WriteFileBytes(written, bytes) &&
           MoveFileExA(written.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

std::vector<uint8_t> ToneWav(double seconds) {
    WavShape shape;
    shape.sampleRate = 8000;
    shape.channels = 1;
    shape.data = Samples16(std::vector<int16_t>(static_cast<size_t>(seconds * 8000), 8192));
    return BuildWav(shape);
}

const std::string Frame = "trace: handler \"vrnd\"";

struct BrokenBuild {
    const char* fixture;
    std::string reason;  // as at the start (hostsim_run_test.cpp, plugin_faults_test.cpp)
};

// @ stands for the watched file.
const BrokenBuild BrokenBuilds[] = {
    {"hostsim_fixture_wrong_size.dll",
     "the registration record says it is 120 bytes; the layout has 124"},
    {"hostsim_fixture_wrong_header.dll",
     "the registration header carries the numbers 9 and 5; the layout has 10 and 5"},
    {"hostsim_fixture_no_registration.dll",
     "the plug-in sent no registration: it did not call the host procedure during \"init\""},
    {"hostsim_fixture_refuses_instance.dll",
     "the plug-in refused to create an instance: its handler answered \"init\" with -108 (no "
     "memory)"},
    {"hostsim_broken_stdcall_entry.dll",
     "the entry took 8 bytes off the stack as it returned from \"init\": it is declared "
     "__stdcall, where the protocol calls it __cdecl, with 2 arguments that the host takes off "
     "itself"},
    {"hostsim_broken_stdcall_handler.dll",
     "the handler took 12 bytes off the stack as it returned from \"init\": it is declared "
     "__stdcall, where the protocol calls it __cdecl, with 3 arguments that the host takes off "
     "itself"},
    {"hostsim_broken_hangs_on_entry_init.dll",
     "@ has not answered the entry's \"init\" within 0.3 s: it hangs"},
};

// Every build that cannot play, one after another: each is one line, and the old build's
// instance plays on untouched, to the next song and the end of the run.
TEST(HostsimWatchFaults, ABuildThatCannotPlayIsOneLineAndTheOldOnePlaysOn) {
    const std::string folder = FreshFolder("watch_faults");
    const std::string plugin = Joined(folder, "plug.dll");
    const std::string log = Joined(folder, "log.txt");
    const std::string first = Joined(folder, "first.wav");
    const std::string second = Joined(folder, "second.wav");
    ASSERT_TRUE(WriteFileBytes(first, ToneWav(100)));
    ASSERT_TRUE(WriteFileBytes(second, ToneWav(100)));
    ASSERT_TRUE(Rebuild(plugin, Fixture));
    ChildProcess hostsim = StartHostsim({"--trace", "--quiet", "--mute", "--timeout", "0.3",
                                         "--audio", first, "--audio", second, "--watch", plugin},
                                        {"HOSTSIM_FIXTURE_LOG=" + log});
    const auto traced = [&] { return Lines(hostsim.Output()); };
    const std::string playing = "trace: handler \"vply\"";
    ASSERT_TRUE(
        win32::WaitUntil([&] { return CountAfter(traced(), playing, Frame) > 10; }, Patience))
        << hostsim.Output().substr(0, 2000) << hostsim.Errors();

    for (size_t i = 0; i < std::size(BrokenBuilds); ++i) {
        const BrokenBuild& build = BrokenBuilds[i];
        SCOPED_TRACE(build.fixture);
        const size_t frames = CountOf(traced(), Frame);
        ASSERT_TRUE(Rebuild(plugin, build.fixture));
        ASSERT_TRUE(win32::WaitUntil([&] { return Said(hostsim.Errors()).size() > i; }, Patience))
            << hostsim.Errors();
        std::string reason = build.reason;
        if (const size_t at = reason.find('@'); at != std::string::npos)
            reason.replace(at, 1, plugin);
        EXPECT_EQ(Said(hostsim.Errors())[i], "hostsim: the new build of " + plugin +
                                                 " cannot play: " + reason +
                                                 "; the old one plays on");
        EXPECT_TRUE(
            win32::WaitUntil([&] { return CountOf(traced(), Frame) > frames + 10; }, Patience));
    }

    // The next song reaches the old build's instance.
    const HWND window = WindowOf(hostsim.ProcessId());
    ASSERT_NE(window, nullptr);
    PostMessageA(window, WM_KEYDOWN, 'N', 0);
    const std::string nextSong = "trace: handler \"ctrk\"";
    ASSERT_TRUE(
        win32::WaitUntil([&] { return CountAfter(traced(), nextSong, Frame) > 10; }, Patience));
    PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
    const auto exitCode = hostsim.WaitForExit(Patience);
    ASSERT_TRUE(exitCode.has_value());
    // A build that never played leaves the exit status as it was.
    EXPECT_EQ(*exitCode, 0u) << hostsim.Errors();
    EXPECT_EQ(Said(hostsim.Errors()).size(), std::size(BrokenBuilds)) << hostsim.Errors();

    // One instance from the first "show" to the close: no build took the window from it, and
    // every message to the handler carried its instance.
    const std::vector<std::string> lines = traced();
    EXPECT_EQ(CountOf(lines, "trace: handler \"show\""), 1u);
    EXPECT_EQ(CountOf(lines, "trace: handler \"vstp\""), 1u);
    EXPECT_EQ(CountOf(lines, "reloaded "), 0u);
    EXPECT_EQ(CountOf(lines, nextSong), 1u);
    const std::vector<std::string> logged = Lines(ReadFileText(log));
    EXPECT_EQ(CountOf(logged, "handler init refused"), 1u);
    EXPECT_EQ(CountOf(logged, "handler ctrk"), 1u);
    for (const std::string& line : logged)
        EXPECT_EQ(line.find("wrong instance reference"), std::string::npos) << line;
}

// A build that hangs in a "vrnd": the window answers all the while, one line tells the hang after
// the time-out, and the next build takes its place at the same song.
TEST(HostsimWatchFaults, AHungBuildLeavesTheWindowAnsweringAndAMendedOneTakesItsPlace) {
    const std::string folder = FreshFolder("watch_hang");
    const std::string plugin = Joined(folder, "plug.dll");
    ASSERT_TRUE(Rebuild(plugin, "hostsim_broken_hangs_on_render.dll"));
    ChildProcess hostsim = StartHostsim({"--trace", "--quiet", "--mute", "--seconds", "120",
                                         "--timeout", "1.5", "--watch", plugin});
    const auto traced = [&] { return Lines(hostsim.Output()); };
    ASSERT_TRUE(win32::WaitUntil([&] { return CountOf(traced(), "trace: handler \"vply\"") == 1; },
                                 Patience))
        << hostsim.Output() << hostsim.Errors();
    const HWND window = WindowOf(hostsim.ProcessId());
    ASSERT_NE(window, nullptr);

    // The first "vrnd" goes out at once after "vply", and its wait runs for a second and a half.
    Sleep(300);
    EXPECT_TRUE(Answers(window));
    EXPECT_TRUE(Said(hostsim.Errors()).empty()) << "the wait was over before the window was tried";

    const std::string hang = "hostsim: \"Broken C fixture\" (" + plugin +
                             ") has not answered the handler's \"vrnd\" within 1.5 s: it hangs; "
                             "the song plays on without it until a new build comes";
    ASSERT_TRUE(win32::WaitUntil([&] { return !Said(hostsim.Errors()).empty(); }, Patience));
    EXPECT_EQ(Said(hostsim.Errors()), std::vector<std::string>{hang});
    EXPECT_TRUE(Answers(window));

    ASSERT_TRUE(Rebuild(plugin, Fixture));
    const std::string reloaded = "reloaded " + plugin + ": \"Fixture\" plays on at 0:";
    ASSERT_TRUE(
        win32::WaitUntil([&] { return CountAfter(traced(), reloaded, Frame) > 10; }, Patience))
        << hostsim.Output().substr(0, 3000) << hostsim.Errors();
    PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
    const auto exitCode = hostsim.WaitForExit(Patience);
    ASSERT_TRUE(exitCode.has_value());
    // The hang is the run's: it ends with exit status 1, the hang's line its only one.
    EXPECT_EQ(*exitCode, 1u) << hostsim.Errors();
    EXPECT_EQ(Said(hostsim.Errors()), std::vector<std::string>{hang});

    // Nothing more went to the hung build; the mended one ended in the player's order.
    const std::vector<std::string> lines = traced();
    const auto timedOut =
        std::find(lines.begin(), lines.end(),
                  "trace: handler \"vrnd\" (frame 1, stamp 0) -> no answer within 1.5 s");
    ASSERT_NE(timedOut, lines.end()) << hostsim.Output().substr(0, 3000);
    const auto registered =
        std::find(timedOut, lines.end(), "trace: host    \"rvis\" (record) -> 0 (ok)");
    ASSERT_NE(registered, lines.end());
    for (auto line = timedOut + 1; line != registered; ++line)
        EXPECT_EQ(line->rfind("trace: ", 0), std::string::npos) << *line;
    EXPECT_EQ(CountOf(lines, "trace: handler \"vstp\""), 1u);
    EXPECT_EQ(lines.back(), "trace: entry   \"clr \" -> 0 (ok)");

    // The hung build's copy outlived the run, its library never let go; the next run that
    // watches clears it away.
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string copies =
        std::string(temp) + "hostsim-watch-" + std::to_string(hostsim.ProcessId());
    EXPECT_NE(GetFileAttributesA(copies.c_str()), INVALID_FILE_ATTRIBUTES) << copies;
    const HostsimRun next =
        RunHostsim({"--fast", "--quiet", "--seconds", "0.1", "--watch", plugin});
    ASSERT_TRUE(next.finished);
    EXPECT_EQ(next.exitCode, 0u) << next.errors;
    EXPECT_EQ(GetFileAttributesA(copies.c_str()), INVALID_FILE_ATTRIBUTES) << copies;
}

// Without --watch, a hung build leaves the song playing on in a window that answers, and Esc ends
// the run with exit status 1.
TEST(HostsimWatchFaults, EscEndsARunWhosePluginHangs) {
    ChildProcess hostsim = StartHostsim({"--quiet", "--mute", "--seconds", "120", "--timeout",
                                         "0.3", "hostsim_broken_hangs_on_render.dll"});
    ASSERT_TRUE(win32::WaitUntil([&] { return !Said(hostsim.Errors()).empty(); }, Patience))
        << hostsim.Output();
    HWND window = nullptr;
    ASSERT_TRUE(win32::WaitUntil(
        [&] { return (window = WindowOf(hostsim.ProcessId())) != nullptr; }, Patience));
    EXPECT_TRUE(Answers(window));
    // The title follows the song, which plays on.
    const std::string title = TitleOf(window);
    EXPECT_TRUE(win32::WaitUntil([&] { return TitleOf(window) != title; }, Patience)) << title;
    PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
    const auto exitCode = hostsim.WaitForExit(Patience);
    ASSERT_TRUE(exitCode.has_value());
    EXPECT_EQ(*exitCode, 1u) << hostsim.Errors();
    EXPECT_EQ(Said(hostsim.Errors()),
              std::vector<std::string>{"hostsim: \"Broken C fixture\" (" +
                                       win32::PathBeside("hostsim_broken_hangs_on_render.dll") +
                                       ") has not answered the handler's \"vrnd\" within 0.3 s: "
                                       "it hangs; the song plays on without it"});
}

}  // namespace
