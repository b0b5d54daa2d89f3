#include "player_actions.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace hostsim {

using result::Failure;

namespace {

constexpr double MostSeconds = 24 * 3600.0;

constexpr char ActionList[] = "pause, resume, size=WxH, minimise, restore, next or close";

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") + 1 - first);
}

// Decimal seconds: digits, at most one point, and digits after it.
bool ParseTime(const std::string& text, double& seconds) {
    if (text.empty() || text.size() > 12 ||
        text.find_first_not_of("0123456789.") != std::string::npos ||
        std::count(text.begin(), text.end(), '.') > 1 || text == ".")
        return false;
    seconds = std::strtod(text.c_str(), nullptr);
    return seconds <= MostSeconds;
}

bool ParseSide(const std::string& text, int& side) {
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    side = std::atoi(text.c_str());
    return true;
}

result::Result<PlayerAction> ParseItem(const std::string& item) {
    const size_t colon = item.find(':');
    PlayerAction action;
    if (colon == std::string::npos || !ParseTime(Trimmed(item.substr(0, colon)), action.seconds))
        return Failure("\"" + item +
                       "\" is no TIME:ACTION, with TIME in seconds from the start (as in "
                       "2.5:pause)");
    const std::string name = Trimmed(item.substr(colon + 1));
    struct Named {
        const char* name;
        ActionKind kind;
    };
    static const Named Plain[] = {
        {"pause", ActionKind::Pause},       {"resume", ActionKind::Resume},
        {"minimise", ActionKind::Minimise}, {"minimize", ActionKind::Minimise},
        {"restore", ActionKind::Restore},   {"next", ActionKind::Next},
        {"close", ActionKind::Close},
    };
    for (const Named& plain : Plain) {
        if (name == plain.name) {
            action.kind = plain.kind;
            return action;
        }
    }
    if (name.rfind("size=", 0) == 0) {
        const std::string size = name.substr(5);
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
    return Failure("\"" + item + "\": no action \"" + name + "\"; the actions are " + ActionList);
}

}  // namespace

result::Result<std::vector<PlayerAction>> ParsePlayerActions(const std::string& text) {
    std::vector<PlayerAction> actions;
    size_t lineStart = 0;
    while (lineStart <= text.size()) {
        const size_t lineEnd = std::min(text.find('\n', lineStart), text.size());
        const std::string line = Trimmed(text.substr(lineStart, lineEnd - lineStart));
        lineStart = lineEnd + 1;
        if (line.empty() || line[0] == '#') continue;
        size_t at = 0;
        while (at <= line.size()) {
            const size_t comma = std::min(line.find(',', at), line.size());
            const std::string item = Trimmed(line.substr(at, comma - at));
            at = comma + 1;
            if (item.empty()) return Failure("an empty item in \"" + line + "\"");
            auto action = ParseItem(item);
            if (!action) return Failure(action.error());
            actions.push_back(*action);
        }
    }
    if (actions.empty()) return Failure("no action given");
    std::stable_sort(
        actions.begin(), actions.end(),
        [](const PlayerAction& a, const PlayerAction& b) { return a.seconds < b.seconds; });
    return actions;
}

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
    }
    return "?";
}

}  // namespace hostsim
