/*
 * Turns formconv's arguments into an input and an output path and builds the usage text.
 * OptionTable holds only the help option; the two paths go through TakeOther, which tells them
 * apart by order alone. ParseArguments then checks that both slots were filled, unless help was
 * asked for.
 */
#include "command_line.h"

#include "option_table/option_table.h"

namespace formconv {

using result::Failure;

namespace {

using Option = option_table::Option<Options>;

result::Result<void> TakeHelp(Options& options, const Option&, const std::string&) {
    options.help = true;
    return {};
}

// Every option, once: the parser looks them up here, and the usage text lists them from here.
const Option OptionTable[] = {
    {.name = "--help",
     .help = "print this help and end, whatever else is given",
     .take = TakeHelp,
     .aliases = "-h /?",
     .wins = true},
};

constexpr char UsageHead[] =
    "usage: formconv TEXTFORM OUTPUT\n"
    "       formconv --help\n"
    "Turns the text form of a form description (TEXTFORM, such as the viewer's\n"
    "Unit1.dfm) into the binary form stream that a program embeds as its form\n"
    "resource (OUTPUT), and checks that the stream reads back as the same form.\n"
    "TEXTFORM is 8-bit text; one that begins with a byte order mark is refused, and\n"
    "objects nest at most 64 levels deep. A failed run leaves no OUTPUT (an earlier\n"
    "one is removed), and OUTPUT is written whole or not at all (through OUTPUT.tmp).\n";
// The statuses repeat by hand what main in formconv.cpp returns, so a change there belongs here
// too.
constexpr char UsageTail[] =
    "Each error is one line on standard error: \"TEXTFORM: line L, column C: what is\n"
    "wrong\" for the text, \"formconv: cannot read TEXTFORM: why\" or \"formconv: cannot\n"
    "write FILE: why\" (OUTPUT.tmp or OUTPUT, with the system's reason) for the files.\n"
    "Exit status: 0 converted; 1 TEXTFORM cannot be read or converted, or OUTPUT\n"
    "cannot be written; 2 bad arguments.\n";

// The arguments outside the table: TEXTFORM, then OUTPUT.
result::Result<void> TakeOther(Options& options, std::string_view argument) {
    // A lone "-" passes as a file name; only a dash with something after it counts as an option.
    if (argument.size() > 1 && argument[0] == '-') return option_table::UnknownOption(argument);
    // The first name fills input and the second output. With "a b c", c finds output already set
    // and is refused before anything is assigned through the reference.
    std::string& next = options.input.empty() ? options.input : options.output;
    if (!options.output.empty()) return Failure("unexpected argument " + std::string(argument));
    // An empty string marks a slot as unfilled, so storing an empty name would let the next
    // argument take the same slot.
    if (argument.empty()) return Failure("an empty file name");
    next = argument;
    return {};
}

}  // namespace

result::Result<Options> ParseArguments(std::span<const std::string_view> arguments) {
    Options options;
    if (auto parsed = option_table::Parse(OptionTable, arguments, options, TakeOther); !parsed)
        return Failure(std::move(parsed).error());
    // Returns before the checks for missing names, so with help set either path may be empty.
    if (options.help) return options;
    // Input is filled first, so a single name leads to the complaint about OUTPUT, never the one
    // about TEXTFORM.
    if (options.input.empty()) return Failure("no TEXTFORM given");
    if (options.output.empty()) return Failure("no OUTPUT given");
    return options;
}

const std::string& UsageText() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const std::string usage = UsageHead + option_table::OptionList(OptionTable) + UsageTail;
    return usage;
}

std::vector<std::string> OptionHeads() { return option_table::Heads(OptionTable); }

}  // namespace formconv
