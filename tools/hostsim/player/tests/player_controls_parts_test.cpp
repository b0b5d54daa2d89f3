// The listener's controls where they need no window: the actions of --actions that seek, loop,
// set the volume, work the menu and press keys, as they are read and written back; and which keys
// of the window are the player's, the others going to the plug-in.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "testing/test_helpers.h"
#include "tools/hostsim/player/host_window.h"
#include "tools/hostsim/player/player_actions.h"

namespace {

using hostsim::ActionKind;
using hostsim::PlayerAction;
using hostsim::WindowEventKind;

// The written form is one fixed spelling for each action, so an expected string may differ from
// its text: key=k comes back as key=K, and "click=0, 7" loses its blank.
struct ControlActionCase {
    const char* name;
    const char* text;
    std::vector<std::string> actions;  // each as "SECONDS NAME", written back
};

// Gives the time three decimals and a blank, then what ActionName returns, so 12 at 2 seconds
// reads "2.000 ...". The buffer has ample room because times beyond a day are refused when read.
std::string Written(const PlayerAction& action) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f ", action.seconds);
    return seconds + hostsim::ActionName(action);
}

// A comma both parts items and parts the two numbers of a click: in "1:click=30,40,2:click=0, 7"
// the first comma belongs to the click and the second ends the item. A line break ends an item
// too. The key cases all stand at second 1, so they also need equal times to keep the order given.
const ControlActionCase ControlActionCases[] = {
    {"seeks to a place and on and back from where the song is",
     "1:seek=12.5,2:seek=+5,3:seek=-2.25,4:seek=0",
     {"1.000 seek=12.5", "2.000 seek=+5", "3.000 seek=-2.25", "4.000 seek=0"}},
    {"the song before, loops and marks",
     "1:previous,2:loop,3:mark-a,4:mark-b",
     {"1.000 previous", "2.000 loop", "3.000 mark-a", "4.000 mark-b"}},
    {"the volume from nothing to all, a mute, the screen and the keys",
     "1:volume=0,2:volume=100,3:mute,4:fullscreen,5:help",
     {"1.000 volume=0", "2.000 volume=100", "3.000 mute", "4.000 fullscreen", "5.000 help"}},
    {"the menu", "1:settings,2:off,3:on", {"1.000 settings", "2.000 off", "3.000 on"}},
    {"keys by letter, digit, number and name; small letters are the same keys",
     "1:key=K,1:key=k,1:key=7,1:key=F1,1:key=F24,1:key=PageDown,1:key=Space",
     {"1.000 key=K", "1.000 key=K", "1.000 key=7", "1.000 key=F1", "1.000 key=F24",
      "1.000 key=PageDown", "1.000 key=Space"}},
    {"a click's comma is not the end of the item, also before another item and at a line's end",
     "1:click=30,40,2:click=0, 7\n3:click=4095,4095",
     {"1.000 click=30,40", "2.000 click=0,7", "3.000 click=4095,4095"}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the case
// type. Without it a failing parameter is printed as raw bytes.
void PrintTo(const ControlActionCase& c, std::ostream* out) { *out << c.name; }

class ControlActionsRead : public testing::TestWithParam<ControlActionCase> {};

// Comparing the whole lists also catches an action that is missing, added or out of order. The
// assertion has to come before the loop, which reads the parsed value.
TEST_P(ControlActionsRead, AsTheyAreWritten) {
    const ControlActionCase& c = GetParam();
    const auto parsed = hostsim::ParsePlayerActions(c.text);
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    std::vector<std::string> written;
    for (const PlayerAction& action : *parsed) written.push_back(Written(action));
    EXPECT_EQ(written, c.actions);
}

// GoogleTest accepts only letters, digits and underscores in a test's name and wants each one
// once, so the case names with their blanks and commas cannot serve as they stand.
INSTANTIATE_TEST_SUITE_P(Texts, ControlActionsRead, testing::ValuesIn(ControlActionCases),
                         test_helpers::CaseName);

// Looks at the fields themselves, since reading and writing back could agree with each other while
// a field holds the wrong value.
TEST(ControlActions, CarryWhatThePlayerNeeds) {
    const auto parsed = hostsim::ParsePlayerActions(
        "1:seek=-2.5,2:seek=7,3:volume=35,4:key=F5,5:key=Left,6:click=120,64");
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    // Must stop the test on a wrong count, because the lines below index up to a[5].
    ASSERT_EQ(parsed->size(), 6u);
    const std::vector<PlayerAction>& a = *parsed;
    EXPECT_EQ(a[0].kind, ActionKind::Seek);
    // The sign decides, not the size of the number: -2.5 is a step back from where the song is,
    // while 7 without a sign is a place in it.
    EXPECT_TRUE(a[0].relative);
    EXPECT_DOUBLE_EQ(a[0].seek, -2.5);
    EXPECT_FALSE(a[1].relative);
    EXPECT_DOUBLE_EQ(a[1].seek, 7);
    EXPECT_EQ(a[2].kind, ActionKind::Volume);
    EXPECT_EQ(a[2].volume, 35);
    // Keys are held as Windows virtual-key codes. Those constants are plain ints, so the cast
    // keeps the comparison unsigned.
    EXPECT_EQ(a[3].key, static_cast<unsigned>(VK_F5));
    EXPECT_EQ(a[4].key, static_cast<unsigned>(VK_LEFT));
    EXPECT_EQ(a[5].kind, ActionKind::Click);
    EXPECT_EQ(a[5].x, 120);
    EXPECT_EQ(a[5].y, 64);
}

// The error is compared in full, with the refused item quoted at its start, so any rewording of a
// message has to be made here too.
struct BadControlCase {
    const char* text;
    const char* error;
};

// Limits are tried one step outside: volume 101, F0 and F25, pixel 4096 where 4095 is accepted.
// Small letters pass for a single-letter key but not for a named one, so key=space is refused. In
// "1:pause,x" the x has no time of its own, so it stays in the item and the unknown action is
// "pause,x".
const BadControlCase BadControlCases[] = {
    {"1:seek=",
     "\"1:seek=\": a seek is seconds of the song, or +S or -S from where it is (as in "
     "seek=+5)"},
    {"1:seek=+-5",
     "\"1:seek=+-5\": a seek is seconds of the song, or +S or -S from where it is "
     "(as in seek=+5)"},
    {"1:seek=5s",
     "\"1:seek=5s\": a seek is seconds of the song, or +S or -S from where it is (as "
     "in seek=+5)"},
    {"1:volume=101", "\"1:volume=101\": a volume is a percentage from 0 to 100"},
    {"1:volume=-5", "\"1:volume=-5\": a volume is a percentage from 0 to 100"},
    {"1:volume=", "\"1:volume=\": a volume is a percentage from 0 to 100"},
    {"1:key=F25",
     "\"1:key=F25\": a key is a letter, a digit, F1 to F24 or one of Space, Enter, Tab, "
     "Backspace, Esc, Insert, Delete, Home, End, PageUp, PageDown, Left, Right, Up, Down"},
    {"1:key=F0",
     "\"1:key=F0\": a key is a letter, a digit, F1 to F24 or one of Space, Enter, Tab, "
     "Backspace, Esc, Insert, Delete, Home, End, PageUp, PageDown, Left, Right, Up, Down"},
    {"1:key=",
     "\"1:key=\": a key is a letter, a digit, F1 to F24 or one of Space, Enter, Tab, "
     "Backspace, Esc, Insert, Delete, Home, End, PageUp, PageDown, Left, Right, Up, Down"},
    {"1:key=space",
     "\"1:key=space\": a key is a letter, a digit, F1 to F24 or one of Space, Enter, Tab, "
     "Backspace, Esc, Insert, Delete, Home, End, PageUp, PageDown, Left, Right, Up, Down"},
    {"1:click=30",
     "\"1:click=30\": a click is X,Y in pixels of the client area, each below 4096 "
     "(as in click=40,30)"},
    {"1:click=30,-4",
     "\"1:click=30,-4\": a click is X,Y in pixels of the client area, each below "
     "4096 (as in click=40,30)"},
    {"1:click=4096,0",
     "\"1:click=4096,0\": a click is X,Y in pixels of the client area, each "
     "below 4096 (as in click=40,30)"},
    {"1:click=1,2,3",
     "\"1:click=1,2,3\": a click is X,Y in pixels of the client area, each below "
     "4096 (as in click=40,30)"},
    {"1:pause,x",
     "\"1:pause,x\": no action \"pause,x\"; the actions are pause, resume, size=WxH, "
     "minimise, restore, next, close, previous, seek=S, loop, mark-a, mark-b, "
     "volume=N, mute, fullscreen, help, settings, off, on, key=K or click=X,Y"},
};

// The error is read only once the parse is known to have failed. A text that is accepted ends the
// whole test, so the cases after it do not run.
TEST(ControlActions, RefuseWhatIsNoControlWithOneLine) {
    for (const BadControlCase& c : BadControlCases) {
        SCOPED_TRACE(c.text);
        const auto parsed = hostsim::ParsePlayerActions(c.text);
        ASSERT_FALSE(parsed.has_value());
        EXPECT_EQ(parsed.error(), c.error);
    }
}

struct KeyCase {
    const char* name;
    // For letters the virtual-key code is that of the capital, hence 'N' and never 'n'.
    UINT key;
    bool control;
    std::optional<WindowEventKind> kind;  // none: the plug-in's
};

// Neither the key nor Ctrl decides alone. Right is the next song and with Ctrl a seek, Left is the
// player's only with Ctrl, and N and Space are the player's only without it.
const KeyCase KeyCases[] = {
    {"Space", VK_SPACE, false, WindowEventKind::PauseKey},
    {"N", 'N', false, WindowEventKind::NextKey},
    {"Right", VK_RIGHT, false, WindowEventKind::NextKey},
    {"Ctrl+Right", VK_RIGHT, true, WindowEventKind::SeekForward},
    {"Ctrl+Left", VK_LEFT, true, WindowEventKind::SeekBack},
    {"Left alone is the plug-in's", VK_LEFT, false, std::nullopt},
    {"P", 'P', false, WindowEventKind::PreviousKey},
    {"L", 'L', false, WindowEventKind::LoopKey},
    {"A", 'A', false, WindowEventKind::MarkA},
    {"B", 'B', false, WindowEventKind::MarkB},
    {"Up", VK_UP, false, WindowEventKind::VolumeUp},
    {"Down", VK_DOWN, false, WindowEventKind::VolumeDown},
    {"M", 'M', false, WindowEventKind::MuteKey},
    {"F11", VK_F11, false, WindowEventKind::FullScreenKey},
    {"F1", VK_F1, false, WindowEventKind::HelpKey},
    {"Esc", VK_ESCAPE, false, WindowEventKind::Close},
    {"K is the plug-in's", 'K', false, std::nullopt},
    {"Ctrl+N is the plug-in's", 'N', true, std::nullopt},
    {"Ctrl+Space is the plug-in's", VK_SPACE, true, std::nullopt},
    {"F5 is the plug-in's", VK_F5, false, std::nullopt},
    {"Enter is the plug-in's", VK_RETURN, false, std::nullopt},
};

TEST(PlayerKeys, AreThePlayersAndEveryOtherKeyThePlugIns) {
    for (const KeyCase& c : KeyCases) {
        SCOPED_TRACE(c.name);
        // An empty kind matches only an empty result, so this one check covers the player's keys
        // and the plug-in's.
        EXPECT_EQ(hostsim::PlayerKeyFor(c.key, c.control), c.kind);
    }
}

// Each name is looked for with a blank on both sides, so that N is not found inside a longer word.
// The line therefore needs a blank before its first key and after its last.
TEST(PlayerKeys, AreAllInTheLineOfTheKeys) {
    const std::string line = hostsim::KeysLine();
    for (const hostsim::PlayerKey& key : hostsim::PlayerKeys()) {
        SCOPED_TRACE(key.name);
        EXPECT_NE(line.find(std::string(" ") + key.name + " "), std::string::npos) << line;
    }
    // Asked for separately, so it must be in the line whatever PlayerKeys lists.
    EXPECT_NE(line.find(" Alt+Return "), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
}

}  // namespace
