/*
 * Turns viewershot's arguments into one Options and builds the usage text. OptionTable serves
 * both: option_table::Parse works from it, with TakeOther for the argument outside it, while
 * UsageText and OptionHeads list it. The Take functions write into the Options that ParseArguments
 * passes along, or return a Failure whose text becomes the error line. Whether a picture was named
 * at all can be judged only after Parse has gone through the arguments.
 */
#include "options.h"

#include <charconv>

#include "option_table/option_table.h"

namespace viewershot {

using result::Failure;

namespace {

using Option = option_table::Option<Options>;

result::Result<void> TakeHelp(Options& options, const Option&, const std::string&) {
    options.help = true;
    return {};
}

result::Result<void> TakePresses(Options& options, const Option& option, const std::string& value) {
    long presses = -1;
    const char* end = value.data() + value.size();
    const auto [stop, error] = std::from_chars(value.data(), end, presses);
    // from_chars stops at the first character that does not fit, so "5x" yields 5 with stop short
    // of end and is refused. "101" is read whole but exceeds MostPresses, "-1" falls to the sign
    // check, and a number too big for long sets error.
    if (value.empty() || error != std::errc{} || stop != end || presses < 0 ||
        presses > MostPresses)
        return Failure(std::string(option.name) + " needs a whole number from 0 to " +
                       std::to_string(MostPresses) + ", not \"" + value + "\"");
    options.presses = presses;
    return {};
}

// Every option, once: the parser looks them up here, and the usage text lists them from here in
// this order.
const Option OptionTable[] = {
    {.name = "--presses",
     .value = "N",
     .help = "press Button1 N times, 0 to 100, before the picture is taken (default 1)",
     .take = TakePresses,
     .needs = "a number"},
    {.name = "--help",
     .help = "print this help and end, whatever else is given",
     .take = TakeHelp,
     .aliases = "-h /?",
     .wins = true},
};

constexpr char UsageHead[] =
    "usage: viewershot OUT.png [--presses N]\n"
    "       viewershot --help\n"
    "Starts blockpeek.exe (beside viewershot.exe), presses its Button1, prints the\n"
    "lines each press appended to its memo (\"press 1: ...\", in UTF-8) or the text of\n"
    "the message box it put up, saves a picture of its window as OUT.png and closes\n"
    "it. A publisher of the block (blockpub) must be running for the lines to come.\n";
// These statuses are written by hand and must agree with ExitSaved, ExitViewer and ExitBadInput in
// main.cpp.
constexpr char UsageTail[] =
    "Exit status: 0 saved; 1 the viewer did not start, or a press put up a message\n"
    "box or did not settle in time (the picture is saved all the same); 2 bad\n"
    "arguments, or the picture could not be written.\n";

// The one argument outside the table: the picture's file.
result::Result<void> TakeOther(Options& options, std::string_view argument) {
    if (argument.starts_with("-")) return option_table::UnknownOption(argument);
    // An empty picturePath means that no picture has been named yet, so a second name is refused,
    // not put in place of the first.
    if (!options.picturePath.empty())
        return Failure("more than one picture file given: " + options.picturePath + " and " +
                       std::string(argument));
    options.picturePath = argument;
    return {};
}

}  // namespace

result::Result<Options> ParseArguments(std::span<const std::string_view> arguments) {
    Options options;
    if (auto parsed = option_table::Parse(OptionTable, arguments, options, TakeOther); !parsed)
        return Failure(std::move(parsed).error());
    // Help excuses a missing picture, so a caller must test help before it uses picturePath.
    if (!options.help && options.picturePath.empty()) return Failure("no picture file given");
    return options;
}

const std::string& UsageText() {
    static const std::string usage = UsageHead + option_table::OptionList(OptionTable) + UsageTail;
    return usage;
}

std::vector<std::string> OptionHeads() { return option_table::Heads(OptionTable); }

}  // namespace viewershot
