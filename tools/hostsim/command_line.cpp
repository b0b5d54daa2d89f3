/*
 * Turns hostsim's arguments into a HostOptions, or into one line that says why they are refused.
 * ParseCommandLine hands OptionTable to option_table::Parse along with a Parsing, which the
 * table's Take functions fill; those that take a value refuse one of the wrong form or range.
 * Rules that involve two options wait until the parse is over, because options may come in any
 * order, and NoteUse and the "given" flags keep what those rules need. The usage text is built
 * from the same table, so one entry there serves both the parser and the help.
 */
#include "command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "option_table/option_table.h"
#include "tools/hostsim/player/player_actions.h"

namespace hostsim {

using result::Failure;

namespace {

// What a parse has gathered: the options, and what the checks after the last argument need.
struct Parsing {
    HostOptions options;
    // signalSeconds starts at 3.0, so its value alone cannot tell "--seconds 3" from no --seconds
    // at all.
    bool secondsGiven = false;
    // Kept apart from the rate itself, because --fps without --animation is refused whatever rate
    // it names.
    bool fpsGiven = false;
    const char* playingOption = nullptr;     // the first option given that plays
    const char* validatingOption = nullptr;  // the first option given of --validate's
};

// What an option is for: playing, the checks of --validate, or either.
enum class Use { Either, Playing, Validating };

using Option = option_table::Option<Parsing, Use>;

// Writes `seconds` even when it returns false, so a caller may use the number only after true.
bool ParseSeconds(const std::string& text, double& seconds) {
    if (text.empty()) return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an older error would
    // otherwise refuse a good number.
    errno = 0;
    seconds = std::strtod(text.c_str(), &end);
    // The whole text must be the number: "3s" stops at the s and is refused. The comparisons also
    // turn away what strtod reads as a word: "nan" fails `seconds > 0` and "inf" fails the upper
    // bound.
    return errno == 0 && *end == '\0' && seconds > 0 && seconds <= 3600;
}

// Splits at the commas and leaves the list sorted without repeats: "8,3,8" gives 3 and 8. Numbers
// are appended as they are read, so after false the list may hold the items before the bad one.
bool ParseFrameList(const std::string& text, std::vector<size_t>& frames) {
    size_t at = 0;
    // `<=` rather than `<` lets the loop see an empty item at the very end, so "3," and an empty
    // text are refused instead of passing quietly.
    while (at <= text.size()) {
        // Without a further comma find gives npos, which min turns into the end of the text; `at`
        // then becomes size + 1 and the loop ends.
        const size_t comma = std::min(text.find(',', at), text.size());
        const std::string item = text.substr(at, comma - at);
        // Digits alone rule out signs and spaces, which stoul would accept. Nine digits at most
        // keep the number below 2^32, so stoul cannot throw even where unsigned long has 32 bits.
        if (item.empty() || item.find_first_not_of("0123456789") != std::string::npos ||
            item.size() > 9)
            return false;
        const size_t frame = std::stoul(item);
        // Frames count from 1, so 0 names none.
        if (frame == 0) return false;
        frames.push_back(frame);
        at = comma + 1;
    }
    // unique drops only neighbours that are equal, so the sort has to come first.
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    return true;
}

// A field of the options, or of the playback's options inside them.
template <auto Field>
result::Result<void> TakeFlag(Parsing& parsing, const Option&, const std::string&) {
    // The field may belong to PlayerOptions: a pointer to a base's member also applies to the
    // derived HostOptions.
    parsing.options.*Field = true;
    return {};
}

// Stores the text as it stands, without looking at the file system. --actions uses it too,
// although its value may be the actions themselves rather than a path.
template <auto Field>
result::Result<void> TakePath(Parsing& parsing, const Option& option, const std::string& value) {
    if (value.empty()) return Failure(std::string(option.name) + " needs a value");
    parsing.options.*Field = value;
    return {};
}

result::Result<void> TakeSong(Parsing& parsing, const Option& option, const std::string& value) {
    if (value.empty()) return Failure(std::string(option.name) + " needs a value");
    // Added rather than replaced, so songs given by --audio and --wav share one list in the order
    // in which they are taken.
    parsing.options.audioPaths.push_back(value);
    return {};
}

result::Result<void> TakeSeconds(Parsing& parsing, const Option& option, const std::string& value) {
    if (!ParseSeconds(value, parsing.options.signalSeconds))
        return Failure(std::string(option.name) +
                       " needs a number of seconds above 0 and at most 3600, not \"" + value +
                       "\"");
    // Set only after the value has passed; the check against --audio and --wav reads it after the
    // parse.
    parsing.secondsGiven = true;
    return {};
}

result::Result<void> TakeFrameList(Parsing& parsing, const Option& option,
                                   const std::string& value) {
    if (!ParseFrameList(value, parsing.options.saveFrames))
        return Failure(std::string(option.name) +
                       " needs frame numbers from 1, separated by commas, not \"" + value + "\"");
    return {};
}

// A whole number of at most `most`, written in decimal digits alone.
bool ParseWhole(const std::string& text, unsigned long long most, unsigned long long& value) {
    // Ten digits are enough for 4294967295, the largest limit used here, and always fit unsigned
    // long long, so stoull cannot throw. Leading zeros count towards the ten.
    if (text.empty() || text.size() > 10 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::stoull(text);
    // `value` is already set when a number above `most` is refused, so callers look at the result
    // first.
    return value <= most;
}

result::Result<void> TakeStrictness(Parsing& parsing, const Option& option,
                                    const std::string& value) {
    unsigned long long strictness = 0;
    // ParseWhole checks the form and the upper end only, so the lower end is tested here: "0"
    // parses well and is refused by the second condition.
    if (!ParseWhole(value, HighestStrictness, strictness) ||
        strictness < static_cast<unsigned>(LowestStrictness))
        return Failure(std::string(option.name) + " needs a whole number from " +
                       std::to_string(LowestStrictness) + " to " +
                       std::to_string(HighestStrictness) + ", not \"" + value + "\"");
    parsing.options.strictness = static_cast<int>(strictness);
    return {};
}

result::Result<void> TakeSeed(Parsing& parsing, const Option& option, const std::string& value) {
    unsigned long long seed = 0;
    if (!ParseWhole(value, 0xFFFFFFFFull, seed))
        return Failure(std::string(option.name) +
                       " needs a whole number from 0 to 4294967295, not \"" + value + "\"");
    // The limit given to ParseWhole is the largest uint32_t, so the cast loses nothing. A seed of
    // 0 is a real seed: `seed` is an optional, and only an empty one means that none was given.
    parsing.options.seed = static_cast<uint32_t>(seed);
    return {};
}

result::Result<void> TakeTimeout(Parsing& parsing, const Option& option, const std::string& value) {
    if (!ParseSeconds(value, parsing.options.timeoutSeconds))
        return Failure(std::string(option.name) +
                       " needs a number of seconds above 0 and at most 3600, not \"" + value +
                       "\"");
    return {};
}

result::Result<void> TakeSize(Parsing& parsing, const Option& option, const std::string& value) {
    // Splits at the first small x: "640x200" gives 640 and 200. In "640x200x3" the second part is
    // "200x3", which ParseWhole refuses for its x; a missing side leaves an empty part, refused as
    // well.
    const size_t by = value.find('x');
    unsigned long long width = 0, height = 0;
    if (by == std::string::npos || !ParseWhole(value.substr(0, by), MaxClientSide, width) ||
        !ParseWhole(value.substr(by + 1), MaxClientSide, height) || width < MinClientSide ||
        height < MinClientSide)
        return Failure(std::string(option.name) + " needs WIDTHxHEIGHT in pixels, from " +
                       std::to_string(MinClientSide) + "x" + std::to_string(MinClientSide) +
                       " to " + std::to_string(MaxClientSide) + "x" +
                       std::to_string(MaxClientSide) + ", not \"" + value + "\"");
    // Both sides are stored only once both have passed, so a refused size leaves neither of them
    // changed.
    parsing.options.windowWidth = static_cast<int>(width);
    parsing.options.windowHeight = static_cast<int>(height);
    return {};
}

constexpr unsigned MaxFps = 60;  // browsers slow down frames shorter than about 10 ms

result::Result<void> TakeAudioOutput(Parsing& parsing, const Option& option,
                                     const std::string& value) {
    // Compared exactly, so "WASAPI" in capitals is refused. An empty audioOutput keeps its meaning
    // of no choice, because no empty value gets past this test.
    if (value != "wasapi" && value != "waveout")
        return Failure(std::string(option.name) + " needs wasapi or waveout, not \"" + value +
                       "\"");
    parsing.options.audioOutput = value;
    return {};
}

result::Result<void> TakeFps(Parsing& parsing, const Option& option, const std::string& value) {
    // Three digits at most keep stoul from throwing; "025" is taken as 25.
    const bool digits = !value.empty() && value.size() <= 3 &&
                        value.find_first_not_of("0123456789") == std::string::npos;
    // Text that is no number becomes 0, which the range test below refuses with the same message
    // as a written 0.
    const unsigned fps = digits ? static_cast<unsigned>(std::stoul(value)) : 0;
    if (fps < 1 || fps > MaxFps)
        return Failure(std::string(option.name) +
                       " needs a whole number of frames a second from 1 to " +
                       std::to_string(MaxFps) + ", not \"" + value + "\"");
    parsing.options.animationFps = fps;
    parsing.fpsGiven = true;
    return {};
}

// The usage text below names the validator's range and defaults in words.
static_assert(LowestStrictness == 1 && HighestStrictness == 10 && DefaultStrictness == 5 &&
                  DefaultTimeoutSeconds == 10,
              "--strictness and --timeout in OptionTable say otherwise");

// Every option, once: the parser looks them up here, and the usage text lists them from here in
// this order.
const Option OptionTable[] = {
    {.name = "--help",
     .help = "print this help and end, whatever else is given",
     .take = TakeFlag<&HostOptions::help>,
     .tag = Use::Either,
     .aliases = "-h /?",
     .wins = true},
    {"--audio", "FILE",
     "play an audio file instead of the test signal: a WAV file of integer PCM of 8, 16, 24 or 32 "
     "bits or float of 32 or 64 bits, plain or extensible, 1 to 8 channels (more than two are "
     "mixed down to left and right), 1000 to 384000 Hz; any other file (MP3, AAC/M4A, WMA, FLAC, "
     "...) through the system's decoders; a folder (its songs by name) or an .m3u/.m3u8 "
     "playlist; given again, the songs play one after another; - reads a song from standard "
     "input, and a pipe or a FIFO plays as it comes",
     TakeSong, Use::Playing},
    {"--wav", "FILE", "the same as --audio", TakeSong, Use::Playing},
    {"--seconds", "S",
     "length of the built-in test signal in seconds, above 0 and at most 3600 (default 3)",
     TakeSeconds, Use::Playing},
    {"--fast", nullptr, "send the frames as fast as they go instead of in real time",
     TakeFlag<&HostOptions::fast>, Use::Playing},
    {"--mute", nullptr, "play in real time without sound", TakeFlag<&HostOptions::mute>,
     Use::Playing},
    {"--audio-output", "NAME",
     "play through that output alone, wasapi or waveout (default: WASAPI, and waveOut where "
     "WASAPI is missing)",
     TakeAudioOutput, Use::Playing},
    {"--timing", "FILE",
     "write when each frame was sent and how much of the song had been heard by then "
     "(performance counter ticks and frames, one line a frame)",
     TakePath<&HostOptions::timingPath>, Use::Playing},
    {"--frames", "DIR", "save the window's client area as BMP after the chosen frames",
     TakePath<&HostOptions::framesDirectory>, Use::Playing},
    {"--save", "LIST",
     "the chosen frames of the first song: numbers from 1, comma-separated, each within the "
     "song (default: eight spread over it)",
     TakeFrameList, Use::Playing},
    {"--strip", "FILE", "save the chosen frames side by side as one PNG picture",
     TakePath<&HostOptions::stripPath>, Use::Playing},
    {"--animation", "FILE", "save the whole playback as an animated PNG, which web browsers play",
     TakePath<&HostOptions::animationPath>, Use::Playing},
    {"--fps", "N", "frames a second of the animation, 1 to 60 (default 25)", TakeFps, Use::Playing},
    {"--trace", nullptr, "print every message with its answer", TakeFlag<&HostOptions::trace>,
     Use::Playing},
    {"--actions", "TEXT",
     "replay a user's actions at times of the playback, as in "
     "\"2.5:pause,3:resume,4:size=640x200,6:next,8:close\" (also minimise, restore, previous, "
     "seek=S, seek=+S, seek=-S, loop, mark-a, mark-b, volume=N, mute, fullscreen, help, and the "
     "menu's settings, off and on; key=K presses a key, click=X,Y clicks), or from a file of "
     "such lines",
     TakePath<&HostOptions::actions>, Use::Playing},
    {"--size", "WxH", "the window's client area as it opens (default 240x150)", TakeSize,
     Use::Playing},
    {"--watch", nullptr,
     "play the plug-in from a copy and reload it whenever its file is rebuilt, going on at the "
     "same place of the song",
     TakeFlag<&HostOptions::watch>, Use::Playing},
    {"--quiet", nullptr, "no progress line", TakeFlag<&HostOptions::quiet>, Use::Playing},
    {"--validate", nullptr,
     "check the plug-in against the rules of the protocol instead of playing: a table of checks, "
     "each PASS or FAIL with what was seen, and a summary",
     TakeFlag<&HostOptions::validate>, Use::Either},
    {"--strictness", "N",
     "how far the checks go, 1 to 10 (default 5); 10 runs every check, with the longest soak",
     TakeStrictness, Use::Validating},
    {"--seed", "N",
     "the seed of the checks' random message sequence, to replay a run (default: a new one each "
     "run, printed)",
     TakeSeed, Use::Validating},
    {"--report", "FILE", "also write the results of the checks as JSON",
     TakePath<&HostOptions::reportPath>, Use::Validating},
    {"--junit", "FILE", "also write the results of the checks as JUnit XML, for build pipelines",
     TakePath<&HostOptions::junitPath>, Use::Validating},
    {"--timeout", "S",
     "how long one message may take, in seconds (default 10): playing, one with no answer by "
     "then has hung, and the plug-in gets nothing more while the song plays on; in the checks, "
     "its answer is late, one with no answer in twice that has hung, and later checks skip it "
     "instead of waiting again",
     TakeTimeout, Use::Either},
};

// Written by hand, unlike the option list that follows it in the usage: a change to the window's
// keys or to the messages sent has to be made here too.
constexpr char UsageHead[] =
    "usage: hostsim [options] [PLUGIN.dll]\n"
    "       hostsim --validate [--strictness N] [--seed N] [--timeout S]\n"
    "                          [--report FILE] [--junit FILE] [PLUGIN.dll]\n"
    "Loads a visual plug-in (tintvis.dll beside hostsim.exe by default), prints its\n"
    "registration, then plays audio to it in a window: \"vrnd\" frames of 512 samples\n"
    "per channel with \"null\" between them, then pause, unpause, stop, hide and\n"
    "\"clr \". In the window: Space pauses and resumes, N or Right skips to the next\n"
    "song, P goes back, Ctrl+Left and Ctrl+Right seek 5 s, L loops the song, A and B\n"
    "loop the passage between them, Up and Down set the volume, M mutes, F11 or\n"
    "Alt+Return fills the screen, F1 lists the keys, Esc or the close box ends the\n"
    "playback; the right click's menu sends \"setp\", \"voff\" and \"von \"; other keys\n"
    "and clicks go to the plug-in as \"vevt\"; a new size, minimising and restoring\n"
    "reach the plug-in.\n";
// Comes after the option list. Callers and scripts go by these statuses, so the text has to change
// together with the values that the program returns.
constexpr char UsageTail[] =
    "Exit status: 0 played; 1 the plug-in refused a message or left one unanswered; 2\n"
    "bad arguments, an audio file that cannot be played, a missing plug-in or export,\n"
    "a registration that does not fit its layout, or an entry or handler not __cdecl.\n"
    "With --validate: 0 every check passed; 1 a check failed, a DLL that does not\n"
    "load among them; 2 no file, a file that is no 32-bit DLL, or bad arguments.\n";

std::string BuildUsage() { return UsageHead + option_table::OptionList(OptionTable) + UsageTail; }

// Every argument that is not an option of the table: the plug-in, given once.
result::Result<void> TakeOther(Parsing& parsing, std::string_view argument) {
    // What starts with a dash and has more after it is taken for a mistyped option, not for a
    // plug-in, so "--fsat" is reported as unknown instead of being loaded as a DLL.
    if (argument.size() > 1 && argument[0] == '-') return option_table::UnknownOption(argument);
    std::string& pluginPath = parsing.options.pluginPath;
    // An empty path means that no plug-in has been given yet, so a second one is refused here and
    // both are named.
    if (!pluginPath.empty())
        return Failure("more than one plug-in given: " + pluginPath + " and " +
                       std::string(argument));
    // Copies the characters, so the options do not depend on the argument that the view points
    // into.
    pluginPath = argument;
    return {};
}

// Notes the first option given that plays and the first of --validate's, for the checks after
// the last argument.
void NoteUse(Parsing& parsing, const Option& option) {
    // Use::Either also selects validatingOption here, but the test below then keeps it from being
    // written. Only a null pointer is filled, so the first option stays. The names are the table's
    // own literals and outlive the parse.
    const char*& first =
        option.tag == Use::Playing ? parsing.playingOption : parsing.validatingOption;
    if (option.tag != Use::Either && !first) first = option.name;
}

}  // namespace

std::vector<std::string> OptionHeads() { return option_table::Heads(OptionTable); }

// Built at the first call and kept for the rest of the run, so the reference stays valid and later
// calls cost nothing.
const std::string& HostsimUsage() {
    static const std::string usage = BuildUsage();
    return usage;
}

// Parses first, then tests the combinations one after another; the first rule broken gives the
// message, even if more are broken.
result::Result<HostOptions> ParseCommandLine(const std::vector<std::string>& arguments) {
    Parsing parsing;
    // The views point into `arguments`, which outlives them within this call; the options keep
    // strings of their own.
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    if (auto parsed = option_table::Parse(OptionTable, views, parsing, TakeOther, NoteUse); !parsed)
        return Failure(std::move(parsed).error());
    const HostOptions& options = parsing.options;
    // For example "--fast --validate" has noted --fast as the playing option and is refused by
    // that name, in whichever order the two came.
    if (options.validate && parsing.playingOption)
        return Failure(std::string("--validate plays nothing, so it cannot go with ") +
                       parsing.playingOption);
    // The reverse case: "--seed 7" alone is refused, while --timeout passes either way because its
    // tag is Use::Either.
    if (!options.validate && parsing.validatingOption)
        return Failure(std::string(parsing.validatingOption) + " goes with --validate");
    // Tests the flag and not signalSeconds, which holds its default of 3 seconds even when a song
    // is given.
    if (!options.audioPaths.empty() && parsing.secondsGiven)
        return Failure(
            "--seconds sets the length of the test signal and cannot go with --audio or --wav");
    // ParseFrameList never accepts an empty list, so a list that is not empty is proof enough that
    // --save was given; no flag is needed for it.
    if (!options.saveFrames.empty() && options.framesDirectory.empty() && options.stripPath.empty())
        return Failure("--save chooses frames for --frames or --strip, and neither is given");
    if (options.mute && !options.audioOutput.empty())
        return Failure("--mute plays without sound and cannot go with --audio-output");
    // --fast drops the real-time pace that --mute keeps, so the two contradict each other.
    if (options.mute && options.fast)
        return Failure(
            "--mute plays in real time without sound and cannot go with --fast, which "
            "plays nothing");
    // Only the flag can show this: the rate has a default, so the field does not tell whether
    // --fps was given.
    if (parsing.fpsGiven && options.animationPath.empty())
        return Failure("--fps sets the rate of --animation, which is not given");
    return parsing.options;
}

}  // namespace hostsim
