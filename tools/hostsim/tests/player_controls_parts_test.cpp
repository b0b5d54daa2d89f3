// The player's controls that need no window: the text of --actions, the title bar, playlists,
// and the frames cut from a song as it is read.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>

#include "testing/test_helpers.h"

#include "tools/hostsim/command_line.h"
#include "tools/hostsim/player_actions.h"
#include "tools/hostsim/playlist_text.h"
#include "tools/hostsim/song_frames.h"
#include "tools/hostsim/window_title.h"

namespace {

using hostsim::ActionKind;
using hostsim::PlayerAction;

// Checks the player's handling of text and its cutting of songs into frames without opening a
// window. Parsed actions are written back as short strings, so that a table can state the expected
// list, and refused texts are compared by their exact message. Titles and playlist entries are
// compared with literal strings. The last test runs a song through ReadAhead, HasFrame and
// TakeFrame in a loop, gathers both the frames and the PCM handed to the callback, and compares
// them with a copy of the input.
struct ActionsCase {
    const char* name;
    const char* text;
    std::vector<std::string> actions;  // each as "SECONDS NAME", in the order replayed
};

// Three decimals make the time comparable as text, so 2.5 becomes "2.500 pause"; ActionName
// supplies the rest, including the measures of a size.
std::string Written(const PlayerAction& action) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f ", action.seconds);
    return seconds + hostsim::ActionName(action);
}

// Pause and resume both at 1 s are expected in the order given, so sorting by time has to be
// stable. Both spellings of minimise come back as one, and a comma and a line end separate items
// alike.
const ActionsCase ActionsCases[] = {
    {"every action, as a user gives them",
     "2.5:pause,3:resume,4:size=640x200,6:next,8:close",
     {"2.500 pause", "3.000 resume", "4.000 size=640x200", "6.000 next", "8.000 close"}},
    {"both spellings of minimise, and restore",
     "1:minimise,2:restore,3:minimize",
     {"1.000 minimise", "2.000 restore", "3.000 minimise"}},
    {"lines of a file, with comments, blanks, spaces and CR LF",
     "# a fault seen while resizing\r\n\r\n  0.25 : size=64x64 \r\n1:size=4096x4096, 1.5:close\r\n",
     {"0.250 size=64x64", "1.000 size=4096x4096", "1.500 close"}},
    {"out of order: by time, the same time in the order given",
     "5:close,1:pause,1:resume,0:next",
     {"0.000 next", "1.000 pause", "1.000 resume", "5.000 close"}},
    {"a time without its whole part", ".5:pause", {"0.500 pause"}},
};

void PrintTo(const ActionsCase& c, std::ostream* out) { *out << c.name; }

class PlayerActionsRead : public testing::TestWithParam<ActionsCase> {};

TEST_P(PlayerActionsRead, InTheOrderOfTheirTimes) {
    const ActionsCase& c = GetParam();
    const auto parsed = hostsim::ParsePlayerActions(c.text);
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    std::vector<std::string> written;
    for (const PlayerAction& action : *parsed) written.push_back(Written(action));
    EXPECT_EQ(written, c.actions);
}

INSTANTIATE_TEST_SUITE_P(Texts, PlayerActionsRead, testing::ValuesIn(ActionsCases),
                         test_helpers::CaseName);

TEST(PlayerActions, SizeCarriesTheClientArea) {
    const auto parsed = hostsim::ParsePlayerActions("4:size=640x200");
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    // Checked before the first element is read, which an empty list would not have.
    ASSERT_EQ(parsed->size(), 1u);
    EXPECT_EQ((*parsed)[0].kind, ActionKind::Size);
    EXPECT_EQ((*parsed)[0].width, 640);
    EXPECT_EQ((*parsed)[0].height, 200);
}

struct BadActionsCase {
    const char* text;
    const char* error;
};

// A time is plain digits with at most one point, so a sign, an exponent or a second point is
// refused. An empty item between or after commas is an error, unlike the blank lines that the good
// cases pass over.
const BadActionsCase BadActionsCases[] = {
    {"", "no action given"},
    {"# only a comment\n\n", "no action given"},
    {"pause", "\"pause\" is no TIME:ACTION, with TIME in seconds from the start (as in 2.5:pause)"},
    {"x:pause",
     "\"x:pause\" is no TIME:ACTION, with TIME in seconds from the start (as in 2.5:pause)"},
    {"-1:pause",
     "\"-1:pause\" is no TIME:ACTION, with TIME in seconds from the start (as in 2.5:pause)"},
    {"1.2.3:pause",
     "\"1.2.3:pause\" is no TIME:ACTION, with TIME in seconds from the start (as in 2.5:pause)"},
    {"1e3:pause",
     "\"1e3:pause\" is no TIME:ACTION, with TIME in seconds from the start (as in 2.5:pause)"},
    {"90000:close",  // beyond a day
     "\"90000:close\" is no TIME:ACTION, with TIME in seconds from the start (as in 2.5:pause)"},
    {"1:pouse",
     "\"1:pouse\": no action \"pouse\"; the actions are pause, resume, size=WxH, minimise, "
     "restore, next or close"},
    {"1:",
     "\"1:\": no action \"\"; the actions are pause, resume, size=WxH, minimise, restore, "
     "next or close"},
    {"1:pause,,2:resume", "an empty item in \"1:pause,,2:resume\""},
    {"1:pause,", "an empty item in \"1:pause,\""},
    {"1:size=640", "\"1:size=640\": a size is WIDTHxHEIGHT in pixels (as in size=640x200)"},
    {"1:size=640x", "\"1:size=640x\": a size is WIDTHxHEIGHT in pixels (as in size=640x200)"},
    {"1:size=-640x200",
     "\"1:size=-640x200\": a size is WIDTHxHEIGHT in pixels (as in size=640x200)"},
    {"1:size=63x200", "\"1:size=63x200\": sizes go from 64x64 to 4096x4096"},
    {"1:size=640x4097", "\"1:size=640x4097\": sizes go from 64x64 to 4096x4096"},
    {"1:size=99999x200", "\"1:size=99999x200\": sizes go from 64x64 to 4096x4096"},
};

TEST(PlayerActions, RefusesWhatIsNoActionWithOneLine) {
    for (const BadActionsCase& c : BadActionsCases) {
        SCOPED_TRACE(c.text);
        const auto parsed = hostsim::ParsePlayerActions(c.text);
        ASSERT_FALSE(parsed.has_value());
        EXPECT_EQ(parsed.error(), c.error);
        // The message has to stay on one line even when the text given has several.
        EXPECT_EQ(parsed.error().find('\n'), std::string::npos);
    }
}

struct TitleCase {
    const char* name;
    double position;
    // In seconds; a negative length stands for one that is not known and is shown as --:--.
    double length;
    bool paused;
    const char* title;
};

// Times are cut to whole seconds, not rounded: 59.99 shows 0:59, and 754.5 is 12 * 60 + 34 and a
// half, shown as 12:34. A position just below zero shows 0:00 instead of a negative time.
const TitleCase TitleCases[] = {
    {"at the start", 0, 3.2, false, "song.wav  0:00 / 0:03 - hostsim: Fixture"},
    {"seconds round down", 59.99, 61, false, "song.wav  0:59 / 1:01 - hostsim: Fixture"},
    {"minutes", 754.5, 3599.9, false, "song.wav  12:34 / 59:59 - hostsim: Fixture"},
    {"hours from an hour on", 3723, 7200, false, "song.wav  1:02:03 / 2:00:00 - hostsim: Fixture"},
    {"paused", 5, 10, true, "song.wav  0:05 / 0:10 (paused) - hostsim: Fixture"},
    {"a length not known", 65, -1, false, "song.wav  1:05 / --:-- - hostsim: Fixture"},
    {"a clock behind the start", -0.01, 1, false, "song.wav  0:00 / 0:01 - hostsim: Fixture"},
};

TEST(WindowTitle, ShowsTheSongItsTimeAndItsLength) {
    for (const TitleCase& c : TitleCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hostsim::WindowTitle("song.wav", c.position, c.length, c.paused, "Fixture"),
                  c.title);
    }
}

struct PlaylistCase {
    const char* name;
    std::string text;
    std::vector<std::string> entries;
};

// The byte-order mark is a literal of its own because a hex escape takes in all hex digits that
// follow, and the a of a.wav is one. If the parser kept the mark, it would become part of the
// first song's name. A last line without a line end still counts, as b.flac shows.
const PlaylistCase PlaylistCases[] = {
    {"plain lines, relative to the playlist's folder",
     "a.wav\nsub\\b.mp3\n",
     {"C:\\music\\a.wav", "C:\\music\\sub\\b.mp3"}},
    {"the extended format's lines, blanks and CR LF",
     "#EXTM3U\r\n#EXTINF:123,Someone - Something\r\n  a.wav  \r\n\r\n\t\r\nb.flac",
     {"C:\\music\\a.wav", "C:\\music\\b.flac"}},
    {"absolute paths as they are",
     "D:\\x.wav\n\\\\server\\share\\y.wav\n/z.wav\n",
     {"D:\\x.wav", "\\\\server\\share\\y.wav", "/z.wav"}},
    {"a byte-order mark",
     "\xEF\xBB\xBF"
     "a.wav\n",
     {"C:\\music\\a.wav"}},
    {"nothing but comments", "#EXTM3U\n# x.wav\n", {}},
    {"empty", "", {}},
};

TEST(PlaylistEntries, ListsTheSongsOfAPlaylist) {
    for (const PlaylistCase& c : PlaylistCases) {
        SCOPED_TRACE(c.name);
        // The folder is given without a closing backslash, so joining it to a relative entry has
        // to add one.
        EXPECT_EQ(hostsim::PlaylistEntries(c.text, "C:\\music"), c.entries);
    }
}

TEST(PlaylistEntries, KnowsPlaylistsAndSongsByTheirExtension) {
    // The extension is matched in either case, and a playlist must not count as a song too.
    for (const char* playlist : {"a.m3u", "A.M3U8", "C:\\x.y\\list.m3u"}) {
        EXPECT_TRUE(hostsim::IsPlaylistName(playlist)) << playlist;
        EXPECT_FALSE(hostsim::IsSongName(playlist)) << playlist;
    }
    for (const char* song : {"a.wav", "b.MP3", "c.flac", "d.m4a", "e.ogg", "f.wma"})
        EXPECT_TRUE(hostsim::IsSongName(song)) << song;
    // A bare wav or m3u has no dot and so no extension; in the path ending in readme the dot
    // belongs to the folder's name.
    for (const char* other : {"notes.txt", "cover.jpg", "wav", "C:\\a.wav\\readme", "m3u"}) {
        EXPECT_FALSE(hostsim::IsSongName(other)) << other;
        EXPECT_FALSE(hostsim::IsPlaylistName(other)) << other;
    }
}

TEST(ParseCommandLine, TakesSeveralSongsActionsAndWatch) {
    const auto parsed =
        hostsim::ParseCommandLine({"--audio", "a.mp3", "--wav", "b.wav", "--audio", "folder",
                                   "--actions", "1:next", "--watch", "my.dll"});
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    // Both options add to one list in the order given, and a folder's name is kept as it stands at
    // this stage.
    EXPECT_EQ(parsed->audioPaths, (std::vector<std::string>{"a.mp3", "b.wav", "folder"}));
    EXPECT_EQ(parsed->actions, "1:next");
    EXPECT_TRUE(parsed->watch);
    EXPECT_EQ(parsed->pluginPath, "my.dll");
    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{"--validate", "--watch"},
          std::vector<std::string>{"--validate", "--actions", "1:next"}}) {
        const auto refused = hostsim::ParseCommandLine(wrong);
        ASSERT_FALSE(refused.has_value());
        // Only the beginning is compared, as the end of the message names the refused option,
        // which differs between the two cases.
        EXPECT_EQ(refused.error().rfind("--validate plays nothing, so it cannot go with --", 0), 0u)
            << refused.error();
    }
    const auto empty = hostsim::ParseCommandLine({"--actions"});
    ASSERT_FALSE(empty.has_value());
    EXPECT_EQ(empty.error(), "--actions needs a value");
}

struct SongFramesCase {
    const char* name;
    size_t samples;    // of the song, at 8000 Hz
    size_t readAhead;  // frames asked for ahead of each one taken
};

// The short lengths lie on both sides of a frame's 512 samples. The 20000 samples make 40 frames,
// read once with 1 and once with 30 frames ahead.
const SongFramesCase SongFramesCases[] = {
    {"one sample", 1, 1},         {"a frame less one", 511, 1},
    {"one whole frame", 512, 1},  {"a frame and one", 513, 1},
    {"several blocks", 20000, 1}, {"several blocks, read far ahead", 20000, 30},
};

void PrintTo(const SongFramesCase& c, std::ostream* out) { *out << c.name; }

class SongFramesCut : public testing::TestWithParam<SongFramesCase> {};

// Every sample reaches its frame once and in order, the last frame filled up with silence, and
// every sample's PCM goes to the player once, before its frame is taken.
TEST_P(SongFramesCut, EverySampleOnceInOrder) {
    const SongFramesCase& c = GetParam();
    hostsim::Audio audio;
    audio.sampleRate = 8000;
    for (size_t i = 0; i < c.samples; ++i) {
        // The channels repeat after 251 and 253 samples, neither of which divides 512, so a
        // repeated, skipped or swapped frame does not match.
        audio.channel[0].push_back(static_cast<uint8_t>(1 + i % 251));
        audio.channel[1].push_back(static_cast<uint8_t>(255 - i % 253));
    }
    // The copy has to be taken first, because the original is moved into the stream below.
    const hostsim::Audio expected = audio;
    std::vector<std::string> warnings;
    hostsim::SongFrames song(hostsim::MakeMemoryStream(std::move(audio), "a ramp"),
                             [&](const std::string& warning) { warnings.push_back(warning); });
    EXPECT_TRUE(song.LengthKnown());
    // Rounded up, so 512 samples give 1 frame and 513 give 2.
    const size_t frames = (c.samples + 511) / 512;
    EXPECT_EQ(song.FrameCount(), frames);
    EXPECT_DOUBLE_EQ(song.Seconds(), static_cast<double>(c.samples) / 8000);

    size_t pcmBytes = 0;
    std::vector<uint8_t> got[2];
    for (;;) {
        // Reading comes before HasFrame in each round, as it supplies the frames and hands their
        // PCM to the callback. With 513 samples at least 1024 bytes must have arrived before the
        // first frame is taken, and all 1026 before the second.
        const auto read = song.ReadAhead(
            c.readAhead, [&](std::span<const uint8_t> pcm) { pcmBytes += pcm.size(); });
        ASSERT_TRUE(read.has_value()) << read.error();
        // No frame after a successful read means the song is used up, which the check of Ended
        // below confirms.
        if (!song.HasFrame()) break;
        // What was handed over covers the frame about to be taken.
        EXPECT_GE(pcmBytes, std::min(c.samples, (got[0].size() / 512 + 1) * 512) * 2);
        RenderData record;
        song.TakeFrame(record);
        for (int k = 0; k < 2; ++k)
            got[k].insert(got[k].end(), record.wave[k], record.wave[k] + 512);
    }
    EXPECT_TRUE(song.Ended());
    EXPECT_EQ(pcmBytes, c.samples * 2);  // two channels of 8 bits, the memory stream's PCM
    // Asserted, because the comparison below reads as many bytes as the song has samples and would
    // run past the end if frames were missing.
    ASSERT_EQ(got[0].size(), frames * 512);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(
            std::equal(expected.channel[k].begin(), expected.channel[k].end(), got[k].begin()));
        // The padding is 128, the middle of unsigned 8-bit audio. With exactly 512 samples the
        // range is empty and the check passes.
        EXPECT_TRUE(std::all_of(got[k].begin() + static_cast<std::ptrdiff_t>(c.samples),
                                got[k].end(), [](uint8_t s) { return s == 128; }));
    }
    // The count is still the song's total, not the number of frames left.
    EXPECT_EQ(song.FrameCount(), frames);
    EXPECT_TRUE(warnings.empty());
}

INSTANTIATE_TEST_SUITE_P(Lengths, SongFramesCut, testing::ValuesIn(SongFramesCases),
                         test_helpers::CaseName);

}  // namespace
