#include "command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace hostsim {

using result::Failure;

const char HostsimUsage[] =
    "usage: hostsim [options] [PLUGIN.dll]\n"
    "Loads a visual plug-in (tintvis.dll beside hostsim.exe by default), prints its registration,\n"
    "then plays audio to it in a window: \"vrnd\" frames of 512 samples per channel with \"null\"\n"
    "between them, then pause, unpause, stop, hide and \"clr \".\n"
    "  --wav FILE       play a WAV file instead of the test signal: integer PCM of 8, 16, 24 or 32 bits,\n"
    "                   float of 32 or 64 bits, plain or extensible, 1 to 8 channels (more than two\n"
    "                   are mixed down to left and right), 1000 to 384000 Hz\n"
    "  --seconds S      length of the built-in test signal in seconds (default 3)\n"
    "  --fast           send the frames as fast as they go instead of in real time\n"
    "  --frames DIR     save the window's client area as BMP after the chosen frames\n"
    "  --save LIST      the chosen frames: numbers from 1, comma-separated (default: eight spread)\n"
    "  --strip FILE     save the chosen frames side by side as one PNG picture\n"
    "  --trace          print every message with its answer\n"
    "  --quiet          no progress line\n"
    "Exit status: 0 played; 1 the plug-in refused a message; 2 bad arguments, a bad WAV file,\n"
    "a missing plug-in or export, or a registration that does not fit its layout.\n";

namespace {

bool ParseSeconds(const std::string& text, double& seconds) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    seconds = std::strtod(text.c_str(), &end);
    return errno == 0 && *end == '\0' && seconds > 0 && seconds <= 3600;
}

bool ParseFrameList(const std::string& text, std::vector<size_t>& frames) {
    size_t at = 0;
    while (at <= text.size()) {
        const size_t comma = std::min(text.find(',', at), text.size());
        const std::string item = text.substr(at, comma - at);
        if (item.empty() || item.find_first_not_of("0123456789") != std::string::npos || item.size() > 9) return false;
        const size_t frame = std::stoul(item);
        if (frame == 0) return false;
        frames.push_back(frame);
        at = comma + 1;
    }
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    return true;
}

}  // namespace

result::Result<HostOptions> ParseCommandLine(const std::vector<std::string>& arguments) {
    HostOptions options;
    bool secondsGiven = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        auto value = [&]() -> const std::string& { return arguments[++i]; };
        if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--fast") {
            options.fast = true;
        } else if (argument == "--trace") {
            options.trace = true;
        } else if (argument == "--quiet") {
            options.quiet = true;
        } else if (argument == "--wav" || argument == "--frames" || argument == "--strip" || argument == "--seconds" ||
                   argument == "--save") {
            if (!hasValue) return Failure(argument + " needs a value");
            const std::string& text = value();
            if (argument == "--wav") options.wavPath = text;
            else if (argument == "--frames") options.framesDirectory = text;
            else if (argument == "--strip") options.stripPath = text;
            else if (argument == "--seconds" && !(secondsGiven = ParseSeconds(text, options.signalSeconds)))
                return Failure("--seconds needs a number of seconds above 0 and at most 3600, not \"" + text + "\"");
            else if (argument == "--save" && !ParseFrameList(text, options.saveFrames))
                return Failure("--save needs frame numbers from 1, separated by commas, not \"" + text + "\"");
            if (text.empty()) return Failure(argument + " needs a value");
        } else if (argument.size() > 1 && argument[0] == '-') {
            return Failure("unknown option " + argument);
        } else if (options.pluginPath.empty()) {
            options.pluginPath = argument;
        } else {
            return Failure("more than one plug-in given: " + options.pluginPath + " and " + argument);
        }
    }
    if (!options.wavPath.empty() && secondsGiven)
        return Failure("--seconds sets the length of the test signal and cannot go with --wav");
    if (!options.saveFrames.empty() && options.framesDirectory.empty() && options.stripPath.empty())
        return Failure("--save chooses frames for --frames or --strip, and neither is given");
    return options;
}

std::vector<size_t> ChosenFrames(const std::vector<size_t>& requested, size_t frameCount) {
    std::vector<size_t> chosen;
    if (!requested.empty()) {
        for (const size_t frame : requested)
            if (frame <= frameCount) chosen.push_back(frame);
        return chosen;
    }
    constexpr size_t Spread = 8;
    const size_t count = std::min(Spread, frameCount);
    for (size_t i = 0; i < count; ++i) {
        // The middle of each of `count` equal parts of the run.
        const size_t frame = (2 * i + 1) * frameCount / (2 * count) + 1;
        if (chosen.empty() || chosen.back() != frame) chosen.push_back(frame);
    }
    return chosen;
}

}  // namespace hostsim
