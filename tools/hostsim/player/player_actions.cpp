/*
 * Turns the text of timed actions into a sorted list, and an action back into its text.
 * ParsePlayerActions cuts the text into lines and the lines at commas, joins the pieces that
 * belong together and gives each item to ParseItem, which reads the time, then the action and its
 * values. The first bad item ends the parse with its message, and no partial list is returned. A
 * new kind of action needs its place in ParseItem, in ActionList and in ActionName, which are kept
 * in step by hand.
 */
#include "player_actions.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <cstdlib>

namespace hostsim {

using result::Failure;

namespace {

// The limit, itself allowed, for an action's time and also for the seconds of a seek, since both
// go through ParseTime.
constexpr double MostSeconds = 24 * 3600.0;

// Shown when an action's name is unknown. The spelling "minimize" is accepted too, though not
// listed.
constexpr char ActionList[] =
    "pause, resume, size=WxH, minimise, restore, next, close, previous, seek=S, loop, mark-a, "
    "mark-b, volume=N, mute, fullscreen, help, settings, off, on, key=K or click=X,Y";

// The keys that key= names besides letters, digits and F1 to F24.
struct NamedKey {
    const char* name;
    unsigned key;
};
// clang-format off
constexpr NamedKey NamedKeys[] = {
    {"Space", VK_SPACE},     {"Enter", VK_RETURN},   {"Tab", VK_TAB},
    {"Backspace", VK_BACK},  {"Esc", VK_ESCAPE},     {"Insert", VK_INSERT},
    {"Delete", VK_DELETE},   {"Home", VK_HOME},      {"End", VK_END},
    {"PageUp", VK_PRIOR},    {"PageDown", VK_NEXT},  {"Left", VK_LEFT},
    {"Right", VK_RIGHT},     {"Up", VK_UP},          {"Down", VK_DOWN},
};
// clang-format on

bool ParseKey(const std::string& name, unsigned& key) {
    // The virtual-key codes of letters and digits are their upper-case ASCII codes, so "a" and "A"
    // both give 65. The cast is needed because isalnum is undefined for a negative char.
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
        key = static_cast<unsigned>(std::toupper(static_cast<unsigned char>(name[0])));
        return true;
    }
    // F and one or two digits without a leading zero: "F5" gives VK_F1 + 4, while "F05" goes on to
    // the table and is refused. A lone "F" was already taken as the letter.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F' &&
        name.find_first_not_of("0123456789", 1) == std::string::npos && name[1] != '0') {
        const int number = std::atoi(name.c_str() + 1);
        if (number < 1 || number > 24) return false;
        key = VK_F1 + static_cast<unsigned>(number - 1);
        return true;
    }
    // Names must match in case as well: "space" is refused.
    for (const NamedKey& named : NamedKeys)
        if (name == named.name) {
            key = named.key;
            return true;
        }
    return false;
}

// The reverse of ParseKey, with letters in upper case. A code that ParseKey cannot produce gives
// "?".
std::string KeyName(unsigned key) {
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return std::string(1, static_cast<char>(key));
    if (key >= VK_F1 && key <= VK_F24) {
        char name[8];
        std::snprintf(name, sizeof name, "F%u", key - VK_F1 + 1);
        return name;
    }
    for (const NamedKey& named : NamedKeys)
        if (key == named.key) return named.name;
    return "?";
}

// "5", "2.5", "0.25": seconds as a user writes them.
std::string SecondsText(double seconds) {
    char text[32];
    // %g drops trailing zeros: 2.50 becomes "2.5" and 5.0 becomes "5".
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

// Text of blanks alone gives an empty string. The carriage return counts as a blank because lines
// are split at the line feed only, which leaves it at the end of a Windows line.
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") + 1 - first);
}

// Decimal seconds: digits, at most one point, and digits after it.
bool ParseTime(const std::string& text, double& seconds) {
    // With signs, exponents and a bare point refused here, strtod meets only plain decimals and
    // the result is never negative.
    if (text.empty() || text.size() > 12 ||
        text.find_first_not_of("0123456789.") != std::string::npos ||
        std::count(text.begin(), text.end(), '.') > 1 || text == ".")
        return false;
    seconds = std::strtod(text.c_str(), nullptr);
    return seconds <= MostSeconds;
}

// Reads a whole number without a sign, also for volumes and click positions. Five digits reach
// 99999 at most, so atoi cannot overflow; the narrower range is the caller's to check.
bool ParseSide(const std::string& text, int& side) {
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    side = std::atoi(text.c_str());
    return true;
}

// Splits at the first colon, then tries the plain words before the forms with a value. Only the
// fields of the kind found are set; the others keep their defaults.
result::Result<PlayerAction> ParseItem(const std::string& item) {
    const size_t colon = item.find(':');
    PlayerAction action;
    // The colon is tested first because the text before it exists only when there is one. Trimming
    // allows "2.5 : pause".
    if (colon == std::string::npos || !ParseTime(Trimmed(item.substr(0, colon)), action.seconds))
        return Failure("\"" + item +
                       "\" is no TIME:ACTION, with TIME in seconds from the start (as in "
                       "2.5:pause)");
    const std::string name = Trimmed(item.substr(colon + 1));
    struct Named {
        const char* name;
        ActionKind kind;
    };
    // Both spellings of minimise give one kind, which ActionName writes back as "minimise".
    static const Named Plain[] = {
        {"pause", ActionKind::Pause},
        {"resume", ActionKind::Resume},
        {"minimise", ActionKind::Minimise},
        {"minimize", ActionKind::Minimise},
        {"restore", ActionKind::Restore},
        {"next", ActionKind::Next},
        {"close", ActionKind::Close},
        {"previous", ActionKind::Previous},
        {"loop", ActionKind::Loop},
        {"mark-a", ActionKind::MarkA},
        {"mark-b", ActionKind::MarkB},
        {"mute", ActionKind::Mute},
        {"fullscreen", ActionKind::FullScreen},
        {"help", ActionKind::Help},
        {"settings", ActionKind::Settings},
        {"off", ActionKind::Off},
        {"on", ActionKind::On},
    };
    for (const Named& plain : Plain) {
        if (name == plain.name) {
            action.kind = plain.kind;
            return action;
        }
    }
    // rfind from position 0 can match only at the start, which makes this a test for a prefix.
    if (name.rfind("size=", 0) == 0) {
        const std::string size = name.substr(5);
        // For "640x200" the x is at 3, giving width 640 and height 200. A second x or a space
        // fails in ParseSide, which takes digits only.
        const size_t by = size.find('x');
        if (by == std::string::npos || !ParseSide(size.substr(0, by), action.width) ||
            !ParseSide(size.substr(by + 1), action.height))
            return Failure("\"" + item +
                           "\": a size is WIDTHxHEIGHT in pixels (as in size=640x200)");
        if (action.width < MinClientSide || action.width > MaxClientSide ||
            action.height < MinClientSide || action.height > MaxClientSide)
            return Failure("\"" + item + "\": sizes go from " + std::to_string(MinClientSide) +
                           "x" + std::to_string(MinClientSide) + " to " +
                           std::to_string(MaxClientSide) + "x" + std::to_string(MaxClientSide));
        action.kind = ActionKind::Size;
        return action;
    }
    if (name.rfind("seek=", 0) == 0) {
        std::string seconds = name.substr(5);
        // The sign is what makes a seek relative: "+5" and "5" both store 5 and differ only in
        // this flag.
        action.relative = !seconds.empty() && (seconds[0] == '+' || seconds[0] == '-');
        const bool back = action.relative && seconds[0] == '-';
        // ParseTime takes no sign, so it is removed here and a minus is put back after the check:
        // "-2.5" is read as 2.5 and stored as -2.5. A sign alone leaves empty text, which is
        // refused.
        if (action.relative) seconds.erase(0, 1);
        if (!ParseTime(seconds, action.seek))
            return Failure("\"" + item +
                           "\": a seek is seconds of the song, or +S or -S from where it is (as "
                           "in seek=+5)");
        if (back) action.seek = -action.seek;
        action.kind = ActionKind::Seek;
        return action;
    }
    if (name.rfind("volume=", 0) == 0) {
        // Only the upper bound needs a test, as ParseSide cannot give a negative number.
        if (!ParseSide(name.substr(7), action.volume) || action.volume > 100)
            return Failure("\"" + item + "\": a volume is a percentage from 0 to 100");
        action.kind = ActionKind::Volume;
        return action;
    }
    if (name.rfind("key=", 0) == 0) {
        if (!ParseKey(name.substr(4), action.key))
            return Failure("\"" + item +
                           "\": a key is a letter, a digit, F1 to F24 or one of Space, Enter, "
                           "Tab, Backspace, Esc, Insert, Delete, Home, End, PageUp, PageDown, "
                           "Left, Right, Up, Down");
        action.kind = ActionKind::Key;
        return action;
    }
    if (name.rfind("click=", 0) == 0) {
        const std::string at = name.substr(6);
        // The comma is there because ParsePlayerActions joined the two pieces again. Positions
        // count from 0, so MaxClientSide itself is already outside.
        const size_t comma = at.find(',');
        if (comma == std::string::npos || !ParseSide(Trimmed(at.substr(0, comma)), action.x) ||
            !ParseSide(Trimmed(at.substr(comma + 1)), action.y) || action.x >= MaxClientSide ||
            action.y >= MaxClientSide)
            return Failure("\"" + item +
                           "\": a click is X,Y in pixels of the client area, each below " +
                           std::to_string(MaxClientSide) + " (as in click=40,30)");
        action.kind = ActionKind::Click;
        return action;
    }
    return Failure("\"" + item + "\": no action \"" + name + "\"; the actions are " + ActionList);
}

}  // namespace

result::Result<std::vector<PlayerAction>> ParsePlayerActions(const std::string& text) {
    std::vector<PlayerAction> actions;
    size_t lineStart = 0;
    // The <= lets a last line without a line feed end the loop: lineEnd is then the text's size
    // and lineStart goes one past it. Empty text makes one round with a blank line.
    while (lineStart <= text.size()) {
        const size_t lineEnd = std::min(text.find('\n', lineStart), text.size());
        const std::string line = Trimmed(text.substr(lineStart, lineEnd - lineStart));
        lineStart = lineEnd + 1;
        if (line.empty() || line[0] == '#') continue;
        // The pieces between commas; one without a time goes on the item before it, as the Y
        // of click=X,Y.
        std::vector<std::string> items;
        size_t at = 0;
        // The same bound makes a comma at the end of a line yield an empty piece, so "1:pause," is
        // refused.
        while (at <= line.size()) {
            const size_t comma = std::min(line.find(',', at), line.size());
            const std::string piece = Trimmed(line.substr(at, comma - at));
            at = comma + 1;
            if (piece.empty()) return Failure("an empty item in \"" + line + "\"");
            // "1:click=40,30,2:next" comes as three pieces; "30" has no colon and joins the first,
            // leaving "1:click=40,30" and "2:next". A piece without a colon at the start of a line
            // stands alone and fails in ParseItem, since items do not carry over from line to
            // line.
            if (!items.empty() && piece.find(':') == std::string::npos)
                items.back() += "," + piece;
            else
                items.push_back(piece);
        }
        for (const std::string& item : items) {
            auto action = ParseItem(item);
            if (!action) return Failure(action.error());
            actions.push_back(*action);
        }
    }
    // Reached by text that holds nothing but blank lines and comments.
    if (actions.empty()) return Failure("no action given");
    // The sort must be stable to keep actions of the same time as given: "3:next,1:pause,1:mute"
    // becomes pause, mute, next.
    std::stable_sort(
        actions.begin(), actions.end(),
        [](const PlayerAction& a, const PlayerAction& b) { return a.seconds < b.seconds; });
    return actions;
}

// Writes the action without its time, so the result needs "TIME:" before it to be parsed again.
std::string ActionName(const PlayerAction& action) {
    switch (action.kind) {
        case ActionKind::Pause:
            return "pause";
        case ActionKind::Resume:
            return "resume";
        case ActionKind::Size:
            return "size=" + std::to_string(action.width) + "x" + std::to_string(action.height);
        case ActionKind::Minimise:
            return "minimise";
        case ActionKind::Restore:
            return "restore";
        case ActionKind::Next:
            return "next";
        case ActionKind::Close:
            return "close";
        case ActionKind::Previous:
            return "previous";
        case ActionKind::Seek:
            // The sign is written for relative seeks only and the number always without one: a
            // relative -5 gives "seek=-5", an absolute 90 gives "seek=90".
            return "seek=" + std::string(action.relative ? (action.seek < 0 ? "-" : "+") : "") +
                   SecondsText(action.seek < 0 ? -action.seek : action.seek);
        case ActionKind::Loop:
            return "loop";
        case ActionKind::MarkA:
            return "mark-a";
        case ActionKind::MarkB:
            return "mark-b";
        case ActionKind::Volume:
            return "volume=" + std::to_string(action.volume);
        case ActionKind::Mute:
            return "mute";
        case ActionKind::FullScreen:
            return "fullscreen";
        case ActionKind::Help:
            return "help";
        case ActionKind::Settings:
            return "settings";
        case ActionKind::Off:
            return "off";
        case ActionKind::On:
            return "on";
        case ActionKind::Key:
            return "key=" + KeyName(action.key);
        case ActionKind::Click:
            return "click=" + std::to_string(action.x) + "," + std::to_string(action.y);
    }
    // The switch returns for each kind in the enum; this answers for a value outside it.
    return "?";
}

}  // namespace hostsim
