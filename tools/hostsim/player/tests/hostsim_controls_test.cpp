// The shipped hostsim.exe worked as a user works the player: actions replayed at given times,
// keys pressed in its window, several songs, folders and playlists, and a plug-in rebuilt while
// it plays. What the fixture plug-in logged is checked against the order in which the player
// sends its messages.
#include <gtest/gtest.h>

#include "testing/test_helpers.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "win32/child_process.h"
#include "tools/hostsim/tests/run_hostsim.h"
#include "win32/wait_until.h"
#include "tools/hostsim/songs/tests/wav_builder.h"

namespace {

// Plays short generated songs in hostsim.exe and compares its exit status, its error lines and the
// log its fixture plug-in wrote with what tables of cases expect. For each case MakeSongs first
// writes the songs, playlists and action file, because the case's functions build their arguments
// and expected lines from those paths. RunHostsim then runs the program, and FoldedLog shortens
// the log so that a run of frames becomes one line with a count and a first stamp. Those counts
// follow from one frame being due at each 512 samples of the song. A second table holds command
// lines that must be refused with one line and status 2.
constexpr char Fixture[] = "hostsim_fixture_sound.dll";

// The characters go over as bytes one for one, so the CRLF line ends and the byte order mark in
// the literals below are handed on as written.
bool WriteFileText(const std::string& path, const std::string& text) {
    return WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Each run of frames ("vrnd" with its "null") folded into one line: "N frames from stamp S",
// or with `counted` false just "frames"; the window's repaints ("vupd") left out, as they come
// whenever the system asks.
std::vector<std::string> FoldedLog(const std::string& path, bool counted = true) {
    std::vector<std::string> folded;
    size_t frames = 0, nulls = 0;
    unsigned long firstStamp = 0;
    // Closes the current run of frames and adds its line. Only the totals of "vrnd" and "null" are
    // compared, so a run with one null too few shows up as, say, "5 frames and 4 nulls".
    const auto endRun = [&] {
        // Two messages in a row have no run between them; without this return each such pair would
        // gain a line "0 frames from stamp ...".
        if (frames == 0 && nulls == 0) return;
        if (!counted)
            folded.push_back(frames == nulls ? "frames" : "frames without their nulls");
        else if (frames == nulls)
            folded.push_back(std::to_string(frames) + " frames from stamp " +
                             std::to_string(firstStamp));
        else
            folded.push_back(std::to_string(frames) + " frames and " + std::to_string(nulls) +
                             " nulls");
        // firstStamp needs no reset, as the first frame of the next run overwrites it.
        frames = nulls = 0;
    };
    for (const std::string& line : Lines(ReadFileText(path))) {
        // Skipped before anything else, so a repaint in the middle of a run does not split it in
        // two.
        if (line == "handler vupd") continue;
        unsigned long stamp = 0;
        // A "vrnd" line that does not carry a stamp is not counted as a frame: it falls through
        // and stands in the folded log as a line of its own, which fails the comparison.
        if (std::sscanf(line.c_str(), "handler vrnd stamp %lu", &stamp) == 1) {
            if (frames++ == 0) firstStamp = stamp;
            continue;
        }
        if (line == "handler null") {
            ++nulls;
            continue;
        }
        // The run is closed before the line is added, so the folded log keeps the order in which
        // the messages came.
        endRun();
        folded.push_back(line);
    }
    // A log that ends in frames has no later line to close its last run.
    endRun();
    return folded;
}

// The frames of a song at `rate` Hz sent before an action at `seconds`: those due before it
// (frame k is due at 512 k samples).
size_t FramesBefore(double seconds, uint32_t rate) {
    // The comparison is strict, so a frame due exactly at the action counts as after it. For 0.05
    // s at 44100 Hz the action falls at sample 2205: frames 0 to 4 are due by sample 2048 and
    // frame 5 at 2560, which gives 5.
    size_t k = 0;
    while (static_cast<double>(k * 512) / rate < seconds) ++k;
    return k;
}

// A frame's time in whole milliseconds, rounded down. The product is taken before the division to
// keep the precision: frame 5 at 44100 Hz gives 2560000 / 44100 = 58.
std::string Stamp(size_t frame, uint32_t rate) { return std::to_string(frame * 512 * 1000 / rate); }

// A constant stereo tone of `seconds` at `rate`, 16 bits.
std::vector<uint8_t> ToneWav(double seconds, uint32_t rate, int16_t level) {
    WavShape shape;
    shape.sampleRate = rate;
    const auto frames = static_cast<size_t>(seconds * rate);
    // Left and right samples alternate, hence two for each frame. The shape's channel count is
    // left at its default, which has to agree with this.
    std::vector<int16_t> samples(2 * frames, level);
    shape.data = Samples16(samples);
    return BuildWav(shape);
}

// The rectangle reads top, left, bottom, right: in a client area 240 wide and 150 high it ends 12
// short of the right edge (228) and 26 short of the bottom (124). The third entry is used again by
// itself where a restored window is shown anew.
const std::vector<std::string> Opening = {
    "entry init", "handler init", "handler show rect 12 12 124 228 in a client area of 240 x 150"};
// The end when the songs run out, or are skipped past: a pause and its release come before the
// stop. Message codes have four characters, so the blank after "clr" belongs to the text compared.
const std::vector<std::string> NaturalEnd = {"handler vpau", "handler vunp", "handler vstp",
                                             "handler hide", "handler clr ", "entry clr "};
// The end when the window is closed during a song: no pause and release before the stop.
const std::vector<std::string> ClosedEnd = {"handler vstp", "handler hide", "handler clr ",
                                            "entry clr "};

// Joins the parts in order, so that a case can mix the shared openings and endings with a braced
// list of its own lines.
std::vector<std::string> Concatenated(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Songs for the table: a.wav 0.2 s at 44100 Hz (18 frames), b.wav 0.32 s at 8000 Hz (5 frames),
// in a folder of their own beside a file that is no song; playlists of them.
struct Songs {
    std::string folder;
    std::string a, b, missing;
    std::string songFolder;
    std::string playlist, playlist8, skipping;
    std::string actionsFile;
};

// Builds the whole set afresh for each case. Failures here are reported with EXPECT, so the case
// still runs on and may fail again further down.
Songs MakeSongs() {
    Songs s;
    s.folder = FreshFolder("controls");
    s.songFolder = Joined(s.folder, "songs");
    CreateDirectoryA(s.songFolder.c_str(), nullptr);
    s.a = Joined(s.songFolder, "a.wav");
    s.b = Joined(s.songFolder, "b.wav");
    // This path is named in the skipping playlist, but no file is written there.
    s.missing = Joined(s.songFolder, "missing.wav");
    // b.wav is written before a.wav, so the order of creation differs from the order of names that
    // the folder case expects.
    EXPECT_TRUE(WriteFileBytes(s.b, ToneWav(0.32, 8000, -16384)));
    EXPECT_TRUE(WriteFileBytes(s.a, ToneWav(0.2, 44100, 16384)));
    // The folder case expects no error line and status 0, so this file has to be passed over in
    // silence.
    EXPECT_TRUE(WriteFileText(Joined(s.songFolder, "notes.txt"), "no song\n"));
    s.playlist = Joined(s.folder, "list.m3u");
    // B comes before A, the reverse of the folder's order, which shows that the playlist's own
    // order is kept. One entry is relative to the playlist's folder and the other a full path,
    // with comment lines and CRLF ends between them.
    EXPECT_TRUE(WriteFileText(
        s.playlist, "#EXTM3U\r\n#EXTINF:1,B\r\nsongs\\b.wav\r\n#EXTINF:1,A\r\n" + s.a + "\r\n"));
    s.playlist8 = Joined(s.folder, "list.m3u8");
    // Begins with the UTF-8 byte order mark, which must not become part of the first path. The
    // escape \xBF ends at the "s" because that is no hex digit; a name starting with a to f or a
    // digit would be read into the escape.
    EXPECT_TRUE(WriteFileText(s.playlist8, "\xEF\xBB\xBFsongs/a.wav\nsongs\\b.wav\n"));
    s.skipping = Joined(s.folder, "skipping.m3u");
    // The missing song stands in the middle, so that b.wav playing after it shows that the list
    // goes on.
    EXPECT_TRUE(WriteFileText(s.skipping, "songs\\a.wav\nsongs\\missing.wav\nsongs\\b.wav\n"));
    s.actionsFile = Joined(s.folder, "actions.txt");
    // Holds the same action as the case that gives it on the command line, so both expect the same
    // log; the first line checks that comments are passed over.
    EXPECT_TRUE(WriteFileText(s.actionsFile, "# resized by hand\r\n0.05:size=320x200\r\n"));
    return s;
}

// Arguments and expected lines are functions, not values, because the paths in them are known only
// once MakeSongs has run. The lambdas in the table must capture nothing to convert to these
// pointers.
struct ControlCase {
    const char* name;
    std::vector<std::string> (*arguments)(const Songs&);  // before the fixture's name
    std::vector<std::string> (*log)(const Songs&);        // folded
    unsigned long exitCode;
    std::vector<std::string> (*errors)(const Songs&);  // on stderr; none: nothing
};

// The line the fixture logs for a song that starts. The length comes as text because it must match
// to the digit, "0.20" and not "0.2".
std::string Track(const std::string& code, const std::string& path, uint32_t rate,
                  const char* seconds) {
    return "handler " + code + " track \"" + path + "\" stream \"PCM, " + std::to_string(rate) +
           " Hz, " + seconds + " s\"";
}
// The first song played is announced with "vply", and each later one with "ctrk"; hence a pair of
// helpers for each song.
std::string PlayA(const Songs& s) { return Track("vply", s.a, 44100, "0.20"); }
std::string PlayB(const Songs& s) { return Track("vply", s.b, 8000, "0.32"); }
std::string NextA(const Songs& s) { return Track("ctrk", s.a, 44100, "0.20"); }
std::string NextB(const Songs& s) { return Track("ctrk", s.b, 8000, "0.32"); }
// 0.2 s at 44100 Hz are 8820 samples: frame 17 is due at 8704 and frame 18 would be at 9216, past
// the end, so frames 0 to 17 are sent.
const std::string AllOfA = "18 frames from stamp 0";
// 0.32 s at 8000 Hz are 2560 samples, exactly 5 times 512: a sixth frame would fall on the very
// end and is not sent.
const std::string AllOfB = "5 frames from stamp 0";
// a.wav up to an action at 0.05 s, and from one at 0.05 s or 0.1 s on.
const std::string AUntil005 = std::to_string(FramesBefore(0.05, 44100)) + " frames from stamp 0";
// 5 of the 18 frames come before 0.05 s, so this reads "13 frames from stamp 58".
const std::string AFrom005 = std::to_string(18 - FramesBefore(0.05, 44100)) +
                             " frames from stamp " + Stamp(FramesBefore(0.05, 44100), 44100);
// 0.1 s is sample 4410, with 9 frames due before it, so this reads "9 frames from stamp 104".
const std::string AFrom01 = std::to_string(18 - FramesBefore(0.1, 44100)) + " frames from stamp " +
                            Stamp(FramesBefore(0.1, 44100), 44100);
// The same margins as in the opening: 320 - 12 = 308 on the right and 200 - 26 = 174 at the
// bottom.
const std::string Resized = "handler swin rect 12 12 174 308 in a client area of 320 x 200";

const ControlCase ControlCases[] = {
    {"pause and resume",
     [](const Songs& s) {
         return std::vector<std::string>{"--audio", s.a, "--actions", "0.05:pause,0.06:resume"};
     },
     [](const Songs& s) {
         // Frame 5 is due at 58 ms, between the pause and the resume, and is still expected after
         // "vunp": a pause holds frames back without losing one.
         return Concatenated({Opening,
                              {PlayA(s), AUntil005, "handler vpau", "handler vunp", AFrom005},
                              NaturalEnd});
     },
     0, nullptr},
    {"a new size sends swin with the new rectangle",
     [](const Songs& s) {
         return std::vector<std::string>{"--audio", s.a, "--actions", "0.05:size=320x200"};
     },
     [](const Songs& s) {
         return Concatenated({Opening, {PlayA(s), AUntil005, Resized, AFrom005}, NaturalEnd});
     },
     0, nullptr},
    {"actions from a file",
     [](const Songs& s) {
         return std::vector<std::string>{"--audio", s.a, "--actions", s.actionsFile};
     },
     [](const Songs& s) {
         return Concatenated({Opening, {PlayA(s), AUntil005, Resized, AFrom005}, NaturalEnd});
     },
     0, nullptr},
    {"minimised no frames, restored a show",
     [](const Songs& s) {
         return std::vector<std::string>{"--audio", s.a, "--actions", "0.05:minimise,0.1:restore"};
     },
     [](const Songs& s) {
         // Frames 5 to 8, due while the window is minimised, are never sent, and the song is not
         // held up: it goes on at frame 9, stamp 104. Restoring sends the opening's show line
         // again.
         return Concatenated(
             {Opening, {PlayA(s), AUntil005, "handler hide", Opening[2], AFrom01}, NaturalEnd});
     },
     0, nullptr},
    {"closed",
     [](const Songs& s) {
         return std::vector<std::string>{"--audio", s.a, "--actions", "0.05:close"};
     },
     [](const Songs& s) {
         return Concatenated({Opening, {PlayA(s), AUntil005}, ClosedEnd});
     },
     0, nullptr},
    {"closed while minimised hides once",
     [](const Songs& s) {
         return std::vector<std::string>{"--audio", s.a, "--actions", "0.05:minimise,0.1:close"};
     },
     [](const Songs& s) {
         // ClosedEnd does not fit here: the hide was already sent on minimising, so it comes
         // before the stop and is not repeated after it.
         return Concatenated(
             {Opening,
              {PlayA(s), AUntil005, "handler hide", "handler vstp", "handler clr ", "entry clr "}});
     },
     0, nullptr},
    {"songs one after another",
     [](const Songs& s) {
         // Songs given by --audio and --wav go into one queue in the order of the command line.
         return std::vector<std::string>{"--audio", s.a, "--wav", s.b};
     },
     [](const Songs& s) {
         return Concatenated({Opening, {PlayA(s), AllOfA, NextB(s), AllOfB}, NaturalEnd});
     },
     0, nullptr},
    {"skipped to the next",
     [](const Songs& s) {
         return std::vector<std::string>{"--audio", s.a, "--audio", s.b, "--actions", "0.05:next"};
     },
     [](const Songs& s) {
         return Concatenated({Opening, {PlayA(s), AUntil005, NextB(s), AllOfB}, NaturalEnd});
     },
     0, nullptr},
    {"skipped past the last song",
     [](const Songs& s) {
         return std::vector<std::string>{"--audio", s.a, "--actions", "0.05:next"};
     },
     [](const Songs& s) {
         // With no song left to skip to, the player ends as if the song had run out, and not as if
         // its window had been closed.
         return Concatenated({Opening, {PlayA(s), AUntil005}, NaturalEnd});
     },
     0, nullptr},
    {"a folder by the names of its songs",
     [](const Songs& s) {
         return std::vector<std::string>{"--audio", s.songFolder};
     },
     [](const Songs& s) {
         return Concatenated({Opening, {PlayA(s), AllOfA, NextB(s), AllOfB}, NaturalEnd});
     },
     0, nullptr},
    {"an m3u playlist in its order",
     [](const Songs& s) {
         return std::vector<std::string>{"--audio", s.playlist};
     },
     [](const Songs& s) {
         return Concatenated({Opening, {PlayB(s), AllOfB, NextA(s), AllOfA}, NaturalEnd});
     },
     0, nullptr},
    {"an m3u8 playlist",
     [](const Songs& s) {
         return std::vector<std::string>{"--audio", s.playlist8};
     },
     [](const Songs& s) {
         // Its first entry is written with a forward slash, and the track record says so.
         const std::string a = Joined(s.folder, "songs/a.wav");
         return Concatenated(
             {Opening, {Track("vply", a, 44100, "0.20"), AllOfA, NextB(s), AllOfB}, NaturalEnd});
     },
     0, nullptr},
    {"a song that cannot be played is left out",
     [](const Songs& s) {
         return std::vector<std::string>{"--audio", s.skipping};
     },
     [](const Songs& s) {
         // The log is that of a full run with a natural end; the song left out shows in the error
         // line and in the exit status 2.
         return Concatenated({Opening, {PlayA(s), AllOfA, NextB(s), AllOfB}, NaturalEnd});
     },
     2,
     [](const Songs& s) {
         return std::vector<std::string>{"hostsim: " + s.missing + ": cannot be opened"};
     }},
};

// GoogleTest finds this by the argument's type, so it has to stay in the same namespace as
// ControlCase. Without it a failure would show the case as raw bytes.
void PrintTo(const ControlCase& c, std::ostream* out) { *out << c.name; }

class HostsimControls : public testing::TestWithParam<ControlCase> {};

TEST_P(HostsimControls, SendTheMessagesInThePlayersOrder) {
    const ControlCase& c = GetParam();
    const Songs songs = MakeSongs();
    const std::string logPath = Joined(songs.folder, "log.txt");
    std::vector<std::string> arguments = {"--fast", "--quiet"};
    for (const std::string& argument : c.arguments(songs)) arguments.push_back(argument);
    arguments.push_back(Fixture);
    // With the second variable the fixture logs the track and stream in full, as Track() spells
    // them; without it the log says "track given stream given".
    const HostsimRun run =
        RunHostsim(arguments, {"HOSTSIM_FIXTURE_LOG=" + logPath, "HOSTSIM_FIXTURE_DESCRIPTIONS=1"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.errors;
    // The whole error text is compared, so an extra warning fails a case even when its log is
    // right.
    EXPECT_EQ(Lines(run.errors), c.errors ? c.errors(songs) : std::vector<std::string>{});
    EXPECT_EQ(FoldedLog(logPath), c.log(songs));
}

INSTANTIATE_TEST_SUITE_P(Actions, HostsimControls, testing::ValuesIn(ControlCases),
                         test_helpers::CaseName);

// There is no exit code here, as each refusal must end with status 2.
struct RefusalCase {
    const char* name;
    std::vector<std::string> (*arguments)(const Songs&);
    std::string (*error)(const Songs&);  // the one line
};

const RefusalCase RefusalCases[] = {
    {"an action of no name",
     [](const Songs&) {
         // The first action is valid; the message must quote the second one alone.
         return std::vector<std::string>{"--actions", "2.5:pause,3:jump"};
     },
     [](const Songs&) {
         return std::string(
             "hostsim: --actions: \"3:jump\": no action \"jump\"; the actions are "
             "pause, resume, size=WxH, minimise, restore, next, close, previous, seek=S, loop, "
             "mark-a, mark-b, volume=N, mute, fullscreen, help, settings, off, on, key=K or "
             "click=X,Y");
     }},
    {"no time",
     [](const Songs&) {
         // Without a time and colon the word could also be the name of an action file, so the
         // message denies both readings.
         return std::vector<std::string>{"--actions", "pause"};
     },
     [](const Songs&) {
         return std::string("hostsim: --actions: no file pause, and no actions such as 2.5:pause");
     }},
    {"a size too small",
     [](const Songs&) {
         return std::vector<std::string>{"--actions", "1:size=20x20"};
     },
     [](const Songs&) {
         return std::string(
             "hostsim: --actions: \"1:size=20x20\": sizes go from 64x64 to 4096x4096");
     }},
    {"a bad line in a file",
     [](const Songs& s) {
         // Written when the arguments are asked for, which is after MakeSongs has made the folder
         // and before the program starts. The bad line comes after two good ones, so the file must
         // be read beyond its start.
         EXPECT_TRUE(WriteFileText(Joined(s.folder, "bad.txt"), "1:pause\n2:resume\n3:rewind\n"));
         return std::vector<std::string>{"--actions", Joined(s.folder, "bad.txt")};
     },
     [](const Songs& s) {
         return "hostsim: --actions: " + Joined(s.folder, "bad.txt") +
                ": \"3:rewind\": no action \"rewind\"; the actions are pause, resume, size=WxH, "
                "minimise, restore, next, close, previous, seek=S, loop, mark-a, mark-b, "
                "volume=N, mute, fullscreen, help, settings, off, on, key=K or click=X,Y";
     }},
    {"a size with pictures of one size",
     [](const Songs& s) {
         // The size itself is within the limits; it is refused for being combined with --strip.
         return std::vector<std::string>{"--actions", "1:size=640x200", "--strip",
                                         Joined(s.folder, "s.png")};
     },
     [](const Songs&) {
         return std::string(
             "hostsim: --actions: size=640x200 cannot go with --frames, --strip or "
             "--animation, whose pictures keep the window's first size");
     }},
    {"a folder without songs",
     [](const Songs& s) {
         CreateDirectoryA(Joined(s.folder, "empty").c_str(), nullptr);
         return std::vector<std::string>{"--audio", Joined(s.folder, "empty")};
     },
     [](const Songs& s) {
         return "hostsim: " + Joined(s.folder, "empty") + ": the folder holds no songs";
     }},
    {"a playlist without songs",
     [](const Songs& s) {
         EXPECT_TRUE(WriteFileText(Joined(s.folder, "none.m3u"), "#EXTM3U\n"));
         return std::vector<std::string>{"--audio", Joined(s.folder, "none.m3u")};
     },
     [](const Songs& s) {
         return "hostsim: " + Joined(s.folder, "none.m3u") + ": the playlist names no songs";
     }},
    {"a missing playlist",
     [](const Songs& s) {
         return std::vector<std::string>{"--audio", Joined(s.folder, "gone.m3u8")};
     },
     [](const Songs& s) {
         return "hostsim: " + Joined(s.folder, "gone.m3u8") + ": cannot be opened";
     }},
    {"a playlist that lists itself",
     [](const Songs& s) {
         // The entry leads back to the same file, so the limit on nesting is what ends the
         // reading. The message names the file at the deepest level, here the same as the one
         // given.
         EXPECT_TRUE(WriteFileText(Joined(s.folder, "loop.m3u"), "loop.m3u\n"));
         return std::vector<std::string>{"--audio", Joined(s.folder, "loop.m3u")};
     },
     [](const Songs& s) {
         return "hostsim: " + Joined(s.folder, "loop.m3u") + ": playlists nested more than 8 deep";
     }},
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class HostsimControlsRefuse : public testing::TestWithParam<RefusalCase> {};

TEST_P(HostsimControlsRefuse, WithOneLineAndStatusTwo) {
    const RefusalCase& c = GetParam();
    const Songs songs = MakeSongs();
    std::vector<std::string> arguments = {"--fast"};
    for (const std::string& argument : c.arguments(songs)) arguments.push_back(argument);
    arguments.push_back(Fixture);
    const HostsimRun run = RunHostsim(arguments);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 2u);
    // Compared as a list of one, so a second error line fails the case too.
    EXPECT_EQ(Lines(run.errors), std::vector<std::string>{c.error(songs)});
    // --quiet is not given here, so a refusal must come before the program prints anything else.
    EXPECT_EQ(run.output, "");
}

INSTANTIATE_TEST_SUITE_P(Refusals, HostsimControlsRefuse, testing::ValuesIn(RefusalCases),
                         test_helpers::CaseName);

}  // namespace
