// The player's parts that need no window: the frames chosen for pictures and for the animation,
// the text of --actions and the title bar.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "testing/test_helpers.h"
#include "tools/hostsim/player/animation_clock.h"
#include "tools/hostsim/player/player_actions.h"
#include "tools/hostsim/player/player_options.h"
#include "tools/hostsim/player/window_title.h"

namespace {

using hostsim::ActionKind;
using hostsim::AnimationFrameCount;
using hostsim::ChosenFrames;
using hostsim::PlayerAction;
using hostsim::RenderFrameShown;

// Frames count from 1 here, and an empty request stands for the default spread.
struct ChosenFramesCase {
    std::vector<size_t> requested;
    size_t frameCount;
    std::vector<size_t> chosen;
};

// With more than eight frames, the middle of each of eight equal stretches is expected. For 259 a
// stretch is 32.375 frames: the first middle lies 16.19 frames in, which is frame 17, and the next
// 48.56 in, frame 49. For 16 a stretch is two frames and its second is taken. With eight or fewer,
// every frame is chosen.
const ChosenFramesCase ChosenFramesCases[] = {
    {{}, 0, {}},
    {{}, 1, {1}},
    {{}, 3, {1, 2, 3}},
    {{}, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
    {{}, 16, {2, 4, 6, 8, 10, 12, 14, 16}},
    {{}, 259, {17, 49, 81, 114, 146, 179, 211, 243}},
    {{1, 5, 300}, 259, {1, 5}},  // a frame past the end is not there to save
};

TEST(ChosenFrames, SpreadsEightOrKeepsTheRequestedOnes) {
    for (const ChosenFramesCase& c : ChosenFramesCases) {
        // Two cases share the count 259, so for those the printed lists tell which one failed.
        SCOPED_TRACE(c.frameCount);
        EXPECT_EQ(ChosenFrames(c.requested, c.frameCount), c.chosen);
    }
}

// ChosenFrames quietly drops a frame past the end, while this check reports it. Only the frames
// that are not there are named: of 2, 3 and 4 in a song of 3 frames, just 4. The wording follows
// both counts, with "frame" or "frames" for those asked for, and "1 frame", "3 frames" or "no
// frames" for those there are.
TEST(CheckRequestedFrames, NamesEveryFramePastTheEnd) {
    const struct {
        std::vector<size_t> requested;  // as the command line leaves them: ascending, once each
        size_t frameCount;
        const char* error;  // nullptr: all can be saved
    } cases[] = {
        {{}, 0, nullptr},  // none asked for: eight spread, or as many as there are
        {{1, 259}, 259, nullptr},
        {{1, 260}, 259, "--save asks for frame 260, but levels.wav has 259 frames"},
        {{2, 3, 4}, 3, "--save asks for frame 4, but levels.wav has 3 frames"},
        {{2, 9999}, 1, "--save asks for frames 2, 9999, but levels.wav has 1 frame"},
        {{1}, 0, "--save asks for frame 1, but levels.wav has no frames"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frameCount);
        const auto checked = hostsim::CheckRequestedFrames(c.requested, c.frameCount, "levels.wav");
        if (!c.error) {
            // The streamed text is evaluated only when the expectation fails, so error() is not
            // called on a success.
            EXPECT_TRUE(checked) << checked.error();
        } else {
            ASSERT_FALSE(checked);
            EXPECT_EQ(checked.error(), c.error);
        }
    }
}

// The count is samples * fps / rate, rounded up: 132300 * 25 / 44100 is exactly 75, and one sample
// more makes 76. Rounding to the nearest would pass the 37.5 case but fail 132301, and no samples
// must give no frames.
TEST(AnimationFrameCount, CountsEachPartOfAFrameBegun) {
    const struct {
        // The hour at 384000 Hz is 1,382,400,000 samples, which still fits the 32-bit product in
        // the table. Only the multiplication by 60 frames a second, 82,944,000,000, needs 64 bits.
        size_t samples;
        uint32_t rate;
        unsigned fps;
        size_t frames;
    } cases[] = {
        {132300, 44100, 25, 75},  // the three-second test signal
        {132301, 44100, 25, 76},  // one sample more begins another 1/25 s
        {132299, 44100, 25, 75},
        {0, 44100, 25, 0},
        {1, 8000, 25, 1},
        {8000, 8000, 10, 10},
        {5000, 8000, 60, 38},                   // 37.5 frames
        {3600u * 384000u, 384000, 60, 216000},  // an hour at the highest rate: past 2^32 on the way
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.samples << " samples at " << c.rate << " Hz, " << c.fps << " a second");
        EXPECT_EQ(AnimationFrameCount(c.samples, c.rate, c.fps), c.frames);
    }
}

// The animation frame's start in samples is frame * rate / fps, and dividing that by 512 and
// rounding down gives the render frame. Frame 1 at 25 a second and 44100 Hz starts at sample 1764,
// and 1764 / 512 is 3.4, so render frame 3 is shown. At 60 a second and 8000 Hz, frames 0 to 3
// start before sample 512 and show render frame 0; frame 4 starts at 533 and shows 1.
TEST(RenderFrameShown, IsTheRenderFrameDueLastByTheAnimationFramesTime) {
    const struct {
        uint32_t rate;
        unsigned fps;
        // Both numbers count from 0, unlike the frames chosen for pictures, which count from 1.
        size_t animationFrame, renderFrame;
    } cases[] = {
        {44100, 25, 0, 0},     // both start at 0 s
        {44100, 25, 1, 3},     // 1764 samples: render frames begin every 512
        {44100, 25, 74, 254},  // 130536 samples, 254.95 render frames
        {8000, 10, 1, 1},      // 800 samples
        {8000, 10, 2, 3},      // 1600 samples, 3.125 render frames
        {8000, 10, 16,
         25},  // 12800 samples: exactly when render frame 25 is due, which it then shows
        {8000, 60, 3, 0},  // 400 samples: faster than the render frames, so some show twice
        {8000, 60, 4, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.animationFrame << " at " << c.fps
                                        << " a second, " << c.rate << " Hz");
        EXPECT_EQ(RenderFrameShown(c.rate, c.fps, c.animationFrame), c.renderFrame);
    }
}

struct ActionsCase {
    const char* name;
    const char* text;
    std::vector<std::string> actions;  // each as "SECONDS NAME", in the order replayed
};

// The unnamed namespace keeps this apart from the function of the same name in the other test
// file, so both can be linked into one program.
std::string Written(const PlayerAction& action) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f ", action.seconds);
    return seconds + hostsim::ActionName(action);
}

// Both spellings of minimise are written back as "minimise". Comment lines and blank lines give no
// action, and blanks around the time, the colon and the action are dropped. Sorting must be
// stable: 5, 1, 1, 0 becomes 0, 1, 1, 5 with pause still before resume.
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

// Needed for this case type as well, so that a failure shows the case's name.
void PrintTo(const ActionsCase& c, std::ostream* out) { *out << c.name; }

class PlayerActionsRead : public testing::TestWithParam<ActionsCase> {};

// The expected list is in replay order, so comparing it whole tests the sorting along with the
// reading.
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
    // Guards the element read below, which would be out of bounds if nothing had been parsed.
    ASSERT_EQ(parsed->size(), 1u);
    EXPECT_EQ((*parsed)[0].kind, ActionKind::Size);
    EXPECT_EQ((*parsed)[0].width, 640);
    EXPECT_EQ((*parsed)[0].height, 200);
}

struct BadActionsCase {
    const char* text;
    const char* error;
};

// A time is digits with at most one point, so a sign, an exponent or a second point is refused, as
// is anything beyond the 86400 seconds of a day. A size can fail in two ways with different
// messages: 640x and -640x200 do not have the form, while 63x200 and 640x4097 have it but lie one
// pixel outside the range. An empty item between commas is an error, although an empty line is
// not.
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
     "restore, next, close, previous, seek=S, loop, mark-a, mark-b, volume=N, mute, fullscreen, "
     "help, settings, off, on, key=K or click=X,Y"},
    {"1:",
     "\"1:\": no action \"\"; the actions are pause, resume, size=WxH, minimise, restore, "
     "next, close, previous, seek=S, loop, mark-a, mark-b, volume=N, mute, fullscreen, help, "
     "settings, off, on, key=K or click=X,Y"},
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
        // Holds the one-line rule by itself, even if a case is added whose expected text contains
        // a line break.
        EXPECT_EQ(parsed.error().find('\n'), std::string::npos);
    }
}

// Position and length are in seconds, and a negative length means it is not known.
struct TitleCase {
    const char* name;
    double position;
    double length;
    bool paused;
    const char* title;
};

// Fractions are cut off, so 59.99 is still 0:59 and 3599.9 is 59:59 and not yet an hour. 3723 is
// 3600 + 2 * 60 + 3, shown as 1:02:03; minutes get a leading zero only when hours stand before
// them. A position just below zero must show 0:00, where plain rounding down would give -1, while
// a length of -1 becomes dashes.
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
        // The song's name and "Fixture" are the same in every case, so only the times and the
        // paused mark vary between the expected titles.
        EXPECT_EQ(hostsim::WindowTitle("song.wav", c.position, c.length, c.paused, "Fixture"),
                  c.title);
    }
}

}  // namespace
