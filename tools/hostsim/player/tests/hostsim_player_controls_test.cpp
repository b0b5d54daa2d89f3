// The shipped hostsim.exe worked with a listener's controls and the player's menu, each given as
// an action of --actions: what each one sends the plug-in, read off --trace in the order it came
// (the frames as runs of their numbers), with what the fixture plug-in saw of the records.
#include <gtest/gtest.h>

#include "testing/test_helpers.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "tools/hostsim/player/host_window.h"
#include "tools/hostsim/songs/tests/wav_builder.h"
#include "tools/hostsim/tests/run_hostsim.h"

namespace {

// Runs hostsim once per row of a table with a list of timed actions and compares what it traced,
// logged and said with what the row expects. Each test writes two short songs, starts the program
// with --fast and reads its output only after it has ended. FoldedTrace reduces the trace to frame
// runs, message codes, actions and player lines, while the rows build the same shape from Opening,
// their own middle and an ending. The expected frame numbers rest on the songs' rate and length,
// so a change to MakeControlSongs shifts nearly every row. The later tests cover volume, the line
// of the keys, a second plug-in and the limits that picture output sets.
constexpr char Fixture[] = "hostsim_fixture_sound.dll";

// c.wav is 2 s at 8000 Hz (32 frames of 64 ms, frame k due at 64 (k - 1) ms), d.wav 1 s (16).
struct ControlSongs {
    // c and d are full paths inside folder, and the tests put their logs and pictures in the same
    // folder.
    std::string folder, c, d;
};

// Each test calls this for itself, so the paths are known only at run time; that is why the rows
// take the songs as a parameter.
ControlSongs MakeControlSongs() {
    ControlSongs s;
    s.folder = FreshFolder("player_controls");
    s.c = Joined(s.folder, "c.wav");
    s.d = Joined(s.folder, "d.wav");
    for (const auto& [path, seconds] : {std::pair{s.c, 2.0}, std::pair{s.d, 1.0}}) {
        WavShape shape;
        // At this rate a frame of 512 samples lasts exactly 64 ms, so the due times in the table
        // are whole milliseconds. The 16000 samples of c.wav make 31 full frames and a last one
        // with 128 samples of sound, hence 32.
        shape.sampleRate = 8000;
        std::vector<int16_t> samples;
        // A ramp, so that each frame's samples differ from the others'.
        for (size_t i = 0; i < static_cast<size_t>(seconds * 8000); ++i) {
            // The unsigned subtraction wraps and the cast brings it back into range: i = 0 gives
            // -32768, i = 1 gives -32764. Over 2 s the ramp reaches 15999 * 4 - 32768 = 31228
            // without starting again, so no two frames of c.wav begin alike.
            samples.push_back(static_cast<int16_t>(i * 4 % 65536 - 32768));
            // A second value for the same moment, falling where the first rises. The channel count
            // is left at the shape's default, and the song lengths hold only while that default is
            // two.
            samples.push_back(static_cast<int16_t>(16384 - i % 32768));
        }
        shape.data = Samples16(samples);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns one.
        EXPECT_TRUE(WriteFileBytes(path, BuildWav(shape)));
    }
    return s;
}

// The trace folded: each run of frames as "frames FIRST-LAST" (their numbers), the handler's
// other messages by their code ("swin" with its client area), the actions and the player's own
// lines by what they say; repaints ("vupd"), which come whenever the system asks, left out.
std::vector<std::string> FoldedTrace(const std::string& output) {
    // Lines that match no branch, such as the "entry" and "host" ones, are dropped and do not
    // split a run of frames.
    std::vector<std::string> folded;
    // Frame numbers start at 1, so first == 0 means that no run is open.
    unsigned first = 0, last = 0;
    // Writes the open run, if there is one, and closes it. A run of one frame has the same number
    // twice: "frames 5-5".
    const auto endRun = [&] {
        if (first != 0)
            folded.push_back("frames " + std::to_string(first) + "-" + std::to_string(last));
        first = 0;
    };
    const std::string handler = "trace: handler \"", action = "trace: action  ",
                      player = "trace: player  ";
    for (const std::string& line : Lines(output)) {
        unsigned frame = 0, stamp = 0;
        if (std::sscanf(line.c_str(), "trace: handler \"vrnd\" (frame %u, stamp %u)", &frame,
                        &stamp) == 2) {
            // Only the first and the latest number are kept; the run is written when some other
            // kept line ends it.
            if (first == 0) first = frame;
            last = frame;
            continue;
        }
        std::string said;
        if (line.rfind(handler, 0) == 0) {
            // The code is the four characters after the quote, trailing space included, so the
            // rows must say "von " and "clr ". The result after the arrow is not kept.
            said = line.substr(handler.size(), 4);
            // Skipped before endRun, so a "null" or a repaint between two frames leaves their run
            // in one piece.
            if (said == "null" || said == "vupd") continue;
            int width = 0, height = 0;
            const size_t area = line.find("client area ");
            // Both numbers must be read before the size is added; a "swin" line of another form
            // stays a bare "swin" and fails the comparison. "client area 640 x 200" gives "swin
            // 640 x 200".
            if (said == "swin" && area != std::string::npos &&
                std::sscanf(line.c_str() + area, "client area %d x %d", &width, &height) == 2)
                said += " " + std::to_string(width) + " x " + std::to_string(height);
        } else if (line.rfind(action, 0) == 0) {
            // The time is cut off at the last " at ": "trace: action  pause at 2.50 s" becomes
            // "action pause". Player lines keep theirs, as the place in the song is part of what
            // is tested.
            said = "action " + line.substr(action.size(), line.rfind(" at ") - action.size());
        } else if (line.rfind(player, 0) == 0) {
            said = "player " + line.substr(player.size());
        } else {
            continue;
        }
        // The run has to be written before the line that ended it, or the two would change places.
        endRun();
        folded.push_back(said);
    }
    // Output that stops in the middle of a run still gets its last frames.
    endRun();
    return folded;
}

using Texts = std::vector<std::string>;

// Joins the parts in the order given and keeps repeats, so a row can name the same message or run
// of frames twice.
Texts Concat(std::initializer_list<Texts> parts) {
    Texts all;
    for (const Texts& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The handler's messages only: the plug-in entry's own "init" and "clr " are dropped by the fold.
const Texts Opening = {"init", "show", "vply"};
// A playback that runs out by itself sends a pause and a resume before the stop; one ended by the
// close action goes straight to the stop, as in ClosedEnd.
const Texts NaturalEnd = {"vpau", "vunp", "vstp", "hide", "clr "};
const Texts ClosedEnd = {"vstp", "hide", "clr "};

// The screen's size, as hostsim's window fills it (the monitor it is on: the only one here).
std::string ScreenSwin() {
    MONITORINFO monitor{};
    // GetMonitorInfoA fails unless cbSize is set first.
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
    // rcMonitor is the whole screen, taskbar included, and its right and bottom edges lie just
    // outside it, so the differences are the full size.
    return "swin " + std::to_string(monitor.rcMonitor.right - monitor.rcMonitor.left) + " x " +
           std::to_string(monitor.rcMonitor.bottom - monitor.rcMonitor.top);
}

// Arguments and trace are functions, so nothing is built while the table is initialized: the song
// paths exist only once the test runs, and the screen is measured only for the row that needs it.
// Lambdas without captures convert to these pointers. An empty logged asks for nothing, while an
// empty errors demands that stderr has no lines.
struct PlayerControlCase {
    const char* name;
    std::vector<std::string> (*arguments)(const ControlSongs&);  // the songs and the actions
    Texts (*trace)();                                            // folded
    Texts logged = {};  // lines the fixture plug-in wrote, in this order among its others
    Texts errors = {};  // what hostsim said on stderr
};

std::vector<std::string> OnC(const ControlSongs& s, const char* actions) {
    return {"--audio", s.c, "--actions", actions};
}
std::vector<std::string> OnCAndD(const ControlSongs& s, const char* actions) {
    return {"--audio", s.c, "--audio", s.d, "--actions", actions};
}

// Times fall between frames: an action at 0.1 s comes after frames 1 and 2 (0 and 64 ms), one at
// 1 s after frame 16 (960 ms).
const PlayerControlCase PlayerControlCases[] = {
    {"the menu's settings", [](const ControlSongs& s) { return OnC(s, "0.1:settings"); },
     [] {
         return Concat(
             {Opening, {"frames 1-2", "action settings", "setp", "frames 3-32"}, NaturalEnd});
     }},
    {"the visualizer off gets no frames, and on again goes on where the song is",
     [](const ControlSongs& s) { return OnC(s, "0.1:off,0.3:on"); },
     [] {
         // Frames 3 to 5 (128, 192 and 256 ms) fall due while it is off and are not made up for;
         // the first after 0.3 s is frame 6 at 320 ms.
         return Concat({Opening,
                        {"frames 1-2", "action off", "voff", "action on", "von ", "frames 6-32"},
                        NaturalEnd});
     }},
    {"a key the player does not use goes on as vevt, down and up",
     [](const ControlSongs& s) { return OnC(s, "0.1:key=K"); },
     [] {
         return Concat(
             {Opening, {"frames 1-2", "action key=K", "vevt", "vevt", "frames 3-32"}, NaturalEnd});
     },
     {"handler vevt key down 0x4B", "handler vevt key up 0x4B"}},
    {"a click goes on as vevt, where it was",
     [](const ControlSongs& s) { return OnC(s, "0.1:click=30,40"); },
     [] {
         return Concat({Opening,
                        {"frames 1-2", "action click=30,40", "vevt", "vevt", "frames 3-32"},
                        NaturalEnd});
     },
     {"handler vevt left button down at 30 40", "handler vevt left button up at 30 40"}},
    {"a key the player uses is not passed on",
     [](const ControlSongs& s) { return OnC(s, "0.1:key=Space,0.1:key=Space"); },
     [] {
         // Both presses have the same time and are carried out in the order written, so no frame
         // falls between pause and resume, and neither press gives a "vevt".
         return Concat(
             {Opening,
              {"frames 1-2", "action key=Space", "vpau", "action key=Space", "vunp", "frames 3-32"},
              NaturalEnd});
     }},
    {"no events while the visualizer is off",
     [](const ControlSongs& s) { return OnC(s, "0.1:off,0.15:key=K,0.2:click=5,5,0.3:on"); },
     [] {
         // The key and the click still appear as actions, but no "vevt" follows them until the
         // visualizer is on again.
         return Concat({Opening,
                        {"frames 1-2", "action off", "voff", "action key=K", "action click=5,5",
                         "action on", "von ", "frames 6-32"},
                        NaturalEnd});
     }},
    {"a seek on sends the frames from the new place",
     [](const ControlSongs& s) { return OnC(s, "0.1:seek=+1"); },
     [] {
         // From 128 ms, the place of frame 3, to 1128 ms, within frame 18 (1088 ms).
         return Concat(
             {Opening,
              {"frames 1-2", "action seek=+1", "player seek to 1.09 s (frame 18)", "frames 18-32"},
              NaturalEnd});
     }},
    {"a seek to a place before", [](const ControlSongs& s) { return OnC(s, "1:seek=0.5"); },
     [] {
         // A time without a sign counts from the start of the song: 500 ms lies within frame 8,
         // which begins at 448 ms, shown as 0.45 s.
         return Concat(
             {Opening,
              {"frames 1-16", "action seek=0.5", "player seek to 0.45 s (frame 8)", "frames 8-32"},
              NaturalEnd});
     }},
    {"a seek back from where the song is",
     [](const ControlSongs& s) { return OnC(s, "1:seek=-0.5"); },
     [] {
         // With a sign it counts from the next frame due: frame 17 at 1024 ms less 500 ms is 524
         // ms, within frame 9, which begins at 512 ms.
         return Concat(
             {Opening,
              {"frames 1-16", "action seek=-0.5", "player seek to 0.51 s (frame 9)", "frames 9-32"},
              NaturalEnd});
     }},
    {"a seek past the end plays the next song",
     [](const ControlSongs& s) { return OnCAndD(s, "0.1:seek=+5"); },
     [] {
         // 128 ms and 5 s more is beyond the 2 s of c.wav, so d.wav begins at its own frame 1; the
         // surplus is not carried over into it.
         return Concat({Opening,
                        {"frames 1-2", "action seek=+5", "player seek past the end of the song",
                         "ctrk", "frames 1-16"},
                        NaturalEnd});
     }},
    {"a seek past the end of the last song ends the playback",
     [](const ControlSongs& s) { return OnC(s, "0.1:seek=+5"); },
     [] {
         return Concat({Opening,
                        {"frames 1-2", "action seek=+5", "player seek past the end of the song"},
                        NaturalEnd});
     }},
    {"the previous song, then the songs after it again",
     [](const ControlSongs& s) { return OnCAndD(s, "2.2:previous"); },
     [] {
         // d.wav begins at 2 s, where the samples of c.wav end, not at 2.048 s, where its last
         // frame would. Its frames at 2.000, 2.064, 2.128 and 2.192 s come before the action.
         return Concat({Opening,
                        {"frames 1-32", "ctrk", "frames 1-4", "action previous", "ctrk",
                         "frames 1-32", "ctrk", "frames 1-16"},
                        NaturalEnd});
     }},
    {"the previous song of the first is its start",
     [](const ControlSongs& s) { return OnC(s, "0.5:previous"); },
     [] {
         // The song stays the same, so this is a seek and sends no "ctrk".
         return Concat(
             {Opening,
              {"frames 1-8", "action previous", "player seek to 0.00 s (frame 1)", "frames 1-32"},
              NaturalEnd});
     }},
    {"a song that loops starts again at its end",
     [](const ControlSongs& s) { return OnC(s, "0.1:loop,3:close"); },
     [] {
         // The second round begins at 2 s, and the close at 3 s comes after its frame 16, due at
         // 2.96 s. A loop's return is a seek, with no message to the plug-in.
         return Concat({Opening,
                        {"frames 1-2", "action loop", "player loop the song", "frames 3-32",
                         "player seek to 0.00 s (frame 1)", "frames 1-16", "action close"},
                        ClosedEnd});
     }},
    {"a loop ended plays on to the next song",
     [](const ControlSongs& s) { return OnCAndD(s, "0.1:loop,2.5:loop"); },
     [] {
         // At 2.5 s the second round has sent frame 8 (2.448 s). Ending the loop does not move the
         // song: it plays on from frame 9 and then leaves for d.wav.
         return Concat({Opening,
                        {"frames 1-2", "action loop", "player loop the song", "frames 3-32",
                         "player seek to 0.00 s (frame 1)", "frames 1-8", "action loop",
                         "player loop off", "frames 9-32", "ctrk", "frames 1-16"},
                        NaturalEnd});
     }},
    {"a passage marked with A and B loops",
     [](const ControlSongs& s) { return OnC(s, "0.5:mark-a,1:mark-b,2:close"); },
     [] {
         // Marks fall on frame borders: A is the start of the next frame due, B the end of the
         // last one sent. The passage is 8 frames, 512 ms, so from 1.024 s two rounds send their
         // frames by 1.984 s, before the close at 2 s.
         return Concat(
             {Opening,
              {"frames 1-8", "action mark-a", "player mark A at 0.51 s (frame 9)", "frames 9-16",
               "action mark-b", "player loop the passage from 0.51 s to 1.02 s (frames 9 to 16)",
               "player seek to 0.51 s (frame 9)", "frames 9-16", "player seek to 0.51 s (frame 9)",
               "frames 9-16", "action close"},
              ClosedEnd});
     }},
    {"B alone loops from the start of the song",
     [](const ControlSongs& s) { return OnC(s, "0.3:mark-b,0.5:loop"); },
     [] {
         // The return takes effect at 0.32 s, when frame 6 would have been due, so frames 1 to 3
         // come at 0.320, 0.384 and 0.448 s. The loop action then ends the passage's loop, and the
         // song runs on past B.
         return Concat({Opening,
                        {"frames 1-5", "action mark-b",
                         "player loop the passage from 0.00 s to 0.32 s (frames 1 to 5)",
                         "player seek to 0.00 s (frame 1)", "frames 1-3", "action loop",
                         "player loop off", "frames 4-32"},
                        NaturalEnd});
     }},
    {"B before A is one line, and nothing loops",
     [](const ControlSongs& s) { return OnC(s, "0.5:mark-a,0.6:seek=0.1,0.7:mark-b"); },
     [] {
         // The seek leaves A at frame 9. When B comes, only frame 2 has been sent since, so its
         // place lies before A; the mark is refused on stderr, the song goes on with frame 3, and
         // the exit code stays 0.
         return Concat({Opening,
                        {"frames 1-8", "action mark-a", "player mark A at 0.51 s (frame 9)",
                         "frames 9-10", "action seek=0.1", "player seek to 0.06 s (frame 2)",
                         "frames 2-2", "action mark-b", "frames 3-32"},
                        NaturalEnd});
     },
     {},
     {"hostsim: B marks the end of the passage to loop, and comes after A, its start"}},
    {"the volume and a mute send nothing",
     [](const ControlSongs& s) { return OnC(s, "0.1:volume=50,0.2:mute,0.3:mute"); },
     [] {
         // Muting keeps the volume, so the second mute brings back 50 %. Only player lines come
         // between the frames, no message code.
         return Concat({Opening,
                        {"frames 1-2", "action volume=50", "player volume 50 %", "frames 3-4",
                         "action mute", "player volume 50 %, muted", "frames 5-5", "action mute",
                         "player volume 50 %", "frames 6-32"},
                        NaturalEnd});
     }},
    {"full screen and back send swin with each size",
     [](const ControlSongs& s) { return OnC(s, "0.1:fullscreen,0.2:fullscreen"); },
     [] {
         // The first size must be the screen's and the second the window's own first size again.
         return Concat({Opening,
                        {"frames 1-2", "action fullscreen", ScreenSwin(), "frames 3-4",
                         "action fullscreen", "swin 240 x 150", "frames 5-32"},
                        NaturalEnd});
     }},
    {"the keys of the help line send nothing",
     [](const ControlSongs& s) { return OnC(s, "0.1:help,0.2:key=F1"); },
     [] {
         // F1 is one of the player's own keys, so unlike K it gives no "vevt".
         return Concat({Opening,
                        {"frames 1-2", "action help", "frames 3-4", "action key=F1", "frames 5-32"},
                        NaturalEnd});
     }},
    {"a first size of its own",
     [](const ControlSongs& s) {
         // This row plays d.wav, hence 16 frames. The fold reduces "show" to its code, so the size
         // is checked in the plug-in's log: bottom 200 - 26 = 174, right 320 - 12 = 308.
         return std::vector<std::string>{"--size", "320x200",   "--audio",
                                         s.d,      "--actions", "0.1:settings"};
     },
     [] {
         return Concat(
             {Opening, {"frames 1-2", "action settings", "setp", "frames 3-16"}, NaturalEnd});
     },
     {"handler show rect 12 12 174 308 in a client area of 320 x 200"}},
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name where it would
// otherwise print its bytes.
void PrintTo(const PlayerControlCase& c, std::ostream* out) { *out << c.name; }

// Whether `lines` holds `wanted` in their order, other lines between them.
bool InOrder(const Texts& lines, const Texts& wanted) {
    // One pass is enough: next moves on only when the line it waits for comes, so a line wanted
    // twice must be there twice. With nothing wanted the answer is true at once.
    size_t next = 0;
    for (const std::string& line : lines)
        if (next < wanted.size() && line == wanted[next]) ++next;
    return next == wanted.size();
}

// The plain TESTs below use the same suite name without this class; the "Actions" prefix of the
// instantiation keeps the two suites apart.
class HostsimPlayerControls : public testing::TestWithParam<PlayerControlCase> {};

TEST_P(HostsimPlayerControls, SendWhatThePlayersOrderCallsFor) {
    const PlayerControlCase& c = GetParam();
    const ControlSongs songs = MakeControlSongs();
    const std::string log = Joined(songs.folder, "log.txt");
    // --trace gives the lines to fold. The row's own arguments follow, and the plug-in comes last.
    std::vector<std::string> arguments = {"--fast", "--trace"};
    for (const std::string& argument : c.arguments(songs)) arguments.push_back(argument);
    arguments.push_back(Fixture);
    const HostsimRun run = RunHostsim(arguments, {"HOSTSIM_FIXTURE_LOG=" + log});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u) << run.errors;
    // The whole of stderr is compared, so an unexpected line fails the row even when the trace is
    // right.
    EXPECT_EQ(Lines(run.errors), c.errors);
    EXPECT_EQ(FoldedTrace(run.output), c.trace());
    const Texts logged = Lines(ReadFileText(log));
    // The log is searched and not compared whole, as it also holds the lines of the frames and of
    // the other messages.
    EXPECT_TRUE(InOrder(logged, c.logged)) << ReadFileText(log).substr(0, 4000);
}

INSTANTIATE_TEST_SUITE_P(Actions, HostsimPlayerControls, testing::ValuesIn(PlayerControlCases),
                         test_helpers::CaseName);

// The plug-in's log without its "vupd" lines, which come whenever the system asks.
Texts LogWithoutRepaints(const std::string& path) {
    Texts lines;
    for (const std::string& line : Lines(ReadFileText(path)))
        if (line != "handler vupd") lines.push_back(line);
    return lines;
}

// What the plug-in is sent does not change with the volume: every frame's samples are the same
// as without it.
TEST(HostsimPlayerControls, TheVolumeChangesNothingThePlugInSees) {
    const ControlSongs songs = MakeControlSongs();
    Texts logs[2];
    // Both runs have the settings action at 0.3 s, so "setp" belongs in the same place of both
    // logs, in the second while muted. The volume and mute actions are the only difference between
    // the runs.
    const char* const actions[2] = {"0.3:settings", "0:volume=20,0.2:mute,0.3:settings,0.4:mute"};
    for (size_t i = 0; i < 2; ++i) {
        const std::string log = Joined(songs.folder, "log" + std::to_string(i) + ".txt");
        const HostsimRun run =
            RunHostsim({"--fast", "--quiet", "--audio", songs.c, "--actions", actions[i], Fixture},
                       {"HOSTSIM_FIXTURE_LOG=" + log});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0u) << run.errors;
        logs[i] = LogWithoutRepaints(log);
    }
    // Without this, two empty logs would count as equal. The 32 frames and the messages around
    // them must give more than 32 lines.
    EXPECT_GT(logs[0].size(), 32u);
    EXPECT_EQ(logs[1], logs[0]);
}

TEST(HostsimPlayerControls, PrintTheLineOfTheKeys) {
    const ControlSongs songs = MakeControlSongs();
    const HostsimRun run =
        RunHostsim({"--fast", "--quiet", "--audio", songs.d, "--actions", "0.1:key=F1", Fixture});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u) << run.errors;
    const Texts lines = Lines(run.output);
    // The whole line must appear exactly once, even with --quiet. The text comes from the player's
    // own function, so a new wording needs no change here.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(hostsim::KeysLine())), 1)
        << run.output;
}

// The real plug-in answers "vevt" ResultUnhandled, as a plug-in that has no use for an event
// does; that is no refusal, and the run ends with status 0.
TEST(HostsimPlayerControls, TintvisTakesEveryMessageOfTheMenuAndTheEvents) {
    const ControlSongs songs = MakeControlSongs();
    const HostsimRun run =
        RunHostsim({"--fast", "--trace", "--audio", songs.c, "--actions",
                    "0.1:settings,0.2:off,0.3:on,0.4:key=K,0.5:click=20,20,0.6:seek=+0.5,0.7:mute",
                    "tintvis.dll"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u) << run.errors;
    // These three must be answered with success; only the events may come back unhandled.
    for (const char* answered :
         {"trace: handler \"setp\" -> 0 (ok)", "trace: handler \"voff\" -> 0 (ok)",
          "trace: handler \"von \" -> 0 (ok)"})
        EXPECT_NE(run.output.find(answered), std::string::npos) << answered;
    // Key down, key up, button down and button up make four. A "vevt" with another answer is not
    // counted, so the total also checks the result.
    size_t events = 0;
    for (const std::string& line : Lines(run.output))
        if (line.rfind("trace: handler \"vevt\" (HostEventRecord, message 0x0", 0) == 0 &&
            line.find("-> -4 (unhandled)") != std::string::npos)
            ++events;
    EXPECT_EQ(events, 4u) << run.output;
}

struct PicturesCase {
    const char* name;
    const char* actions;
    unsigned long exitCode;
    std::string error;  // the one line on stderr
};

// The first two actions can be refused from the argument alone, so the run ends with status 2
// before it plays. The key's effect is met only during the playback, so it costs one line and the
// run still ends with 0.
const PicturesCase PicturesCases[] = {
    {"a seek is refused before playing", "1:seek=+1", 2,
     "hostsim: --actions: seek=+1 cannot go with --frames, --strip or --animation, whose pictures "
     "follow the song from its start in the window's first size"},
    {"full screen is refused before playing", "1:fullscreen", 2,
     "hostsim: --actions: fullscreen cannot go with --frames, --strip or --animation, whose "
     "pictures follow the song from its start in the window's first size"},
    {"a key that would go back is left alone with a line", "0.1:key=P", 0,
     "hostsim: the previous song cannot go with --frames, --strip or --animation, whose pictures "
     "follow the song from its start in the window's first size"},
};

void PrintTo(const PicturesCase& c, std::ostream* out) { *out << c.name; }

class HostsimPlayerControlsWithPictures : public testing::TestWithParam<PicturesCase> {};

TEST_P(HostsimPlayerControlsWithPictures, KeepTheSongAndTheWindowAsTheyAre) {
    const PicturesCase& c = GetParam();
    const ControlSongs songs = MakeControlSongs();
    const std::string strip = Joined(songs.folder, "strip.png");
    const HostsimRun run = RunHostsim({"--fast", "--quiet", "--strip", strip, "--audio", songs.d,
                                       "--actions", c.actions, Fixture});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.errors;
    // Exactly one line, in the accepted run as well as in the refused ones.
    EXPECT_EQ(Lines(run.errors), Texts{c.error});
    // The strip must have content when the run ended with 0, and a refused run must not have left
    // one.
    EXPECT_EQ(!ReadFileBytes(strip).empty(), c.exitCode == 0);
}

INSTANTIATE_TEST_SUITE_P(Pictures, HostsimPlayerControlsWithPictures,
                         testing::ValuesIn(PicturesCases), test_helpers::CaseName);

}  // namespace
