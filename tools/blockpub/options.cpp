#include "options.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <string>

#include "option_table/option_table.h"
#include "win32/code_page.h"

namespace blockpub {

using result::Failure;

namespace {

// A whole decimal number, optionally negative, with nothing around it.
template <typename Integer>
std::optional<Integer> ParseWhole(std::string_view text, Integer low, Integer high) {
    // Parsing in long long lets one routine serve int32_t, uint32_t and small indexes: 4294967295
    // fits, and a negative number is seen as such instead of wrapping into an unsigned type.
    long long number = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    // from_chars accepts neither leading spaces nor a plus sign, and stops at the first character
    // it cannot use. Requiring the stop to be the end refuses "12x", which would otherwise pass as
    // 12.
    if (text.empty() || error != std::errc{} || stop != end) return std::nullopt;
    // The bounds are compared before the cast, which could otherwise turn an out-of-range number
    // into a valid one.
    if (number < static_cast<long long>(low) || number > static_cast<long long>(high))
        return std::nullopt;
    return static_cast<Integer>(number);
}

// What a command sets, for the options that are commands.
struct Tag {
    Command command = Command::Publish;
};

using Option = option_table::Option<Options, Tag>;

// `rest` points into the argument that was split, so it must be used or copied while that string
// lives.
struct IndexedArgument {
    std::size_t index;
    std::string_view rest;
};

// "N=REST" with N below count.
result::Result<IndexedArgument> SplitIndexed(const Option& option, std::string_view argument,
                                             std::size_t count) {
    // Only the first '=' splits, so a text may contain more of them: "2=a=b" gives index 2 and
    // "a=b".
    const std::size_t equals = argument.find('=');
    if (equals == std::string_view::npos)
        return Failure(std::string(option.name) + " needs " + option.needs);
    // An empty N, as in "=x", fails here like a number that is too large. With a count of 4, "4=x"
    // is answered with "N must be 0 to 3".
    const auto index = ParseWhole<std::size_t>(argument.substr(0, equals), 0, count - 1);
    if (!index)
        return Failure(std::string(option.name) + " " + std::string(argument) +
                       ": N must be 0 to " + std::to_string(count - 1));
    return IndexedArgument{*index, argument.substr(equals + 1)};
}

result::Result<void> TakeText(Options& options, const Option& option, const std::string& value) {
    const auto split = SplitIndexed(option, value, InfoTextCount);
    if (!split) return Failure(split.error());
    const auto [index, text] = *split;
    // The viewer reads the block's texts in the system's code page; the limit is of its bytes.
    win32::CodePageText bytes = win32::ToCodePage(text);
    if (bytes.bytes.size() > InfoTextSize)
        return Failure(std::string(option.name) + " " + std::to_string(index) +
                       ": at most 255 bytes (got " + std::to_string(bytes.bytes.size()) + ")");
    options.texts[index] = std::move(bytes.bytes);
    options.textsCut[index] = bytes.whole ? std::string() : std::string(text);
    return {};
}

result::Result<void> TakeValue(Options& options, const Option& option, const std::string& value) {
    const auto split = SplitIndexed(option, value, InfoValueCount);
    if (!split) return Failure(split.error());
    const auto [index, text] = *split;
    // Unlike a text, an empty number is refused, so "1=" fails for a value.
    const auto number = ParseWhole<int32_t>(text, INT32_MIN, INT32_MAX);
    if (!number)
        return Failure(std::string(option.name) + " " + std::string(value) +
                       ": not a whole number from -2147483648 to 2147483647");
    options.values[index] = *number;
    return {};
}

// A whole number from Low to High into the options' Field.
template <auto Field, uint32_t Low, uint32_t High>
result::Result<void> TakeWhole(Options& options, const Option& option, const std::string& value) {
    // The limits are template arguments, so each table row gets its own function with the plain
    // signature that `take` expects, and the message below quotes the same limits that were
    // tested.
    const auto number = ParseWhole<uint32_t>(value, Low, High);
    if (!number)
        return Failure(std::string(option.name) + " " + std::string(value) +
                       ": not a whole number from " + std::to_string(Low) + " to " +
                       std::to_string(High));
    options.*Field = *number;
    return {};
}

// A command, which stands alone.
result::Result<void> TakeCommand(Options& options, const Option& option, const std::string&) {
    options.command = option.tag.command;
    return {};
}

// Every option, once: the parser looks them up here, and the usage text lists them from here in
// this order.
const Option OptionTable[] = {
    {.name = "--text",
     .value = "N=TEXT",
     .help = "text N (0 to 3), at most 255 bytes in the system's code page, in which the block "
             "holds it (a character outside it becomes \"?\", with a warning); default "
             "\"text[N]\"",
     .take = TakeText,
     .needs = "N=TEXT",
     .repeats = true},
    {.name = "--value",
     .value = "N=NUMBER",
     .help = "number N (0 to 7), -2147483648 to 2147483647; default N",
     .take = TakeValue,
     .needs = "N=NUMBER",
     .repeats = true},
    {.name = "--lead-word",
     .value = "NUMBER",
     .help = "the block's first word, 0 to 4294967295; default 0",
     .take = TakeWhole<&Options::leadWord, 0, UINT32_MAX>,
     .needs = "a number"},
    {.name = "--seconds",
     .value = "S",
     .help = "end after S seconds (1 to 1000000) instead of waiting",
     .take = TakeWhole<&Options::seconds, 1, MaxSeconds>,
     .needs = "a number"},
    {.name = "--tick",
     .value = "MS",
     .help = "every MS milliseconds (1 to 60000) add 1 to every number",
     .take = TakeWhole<&Options::tickMs, 1, MaxTickMs>,
     .needs = "a number"},
    {.name = "--stop",
     .help = "stop the running publisher and end",
     .take = TakeCommand,
     .tag = {Command::Stop},
     .alone = true},
    {.name = "--help",
     .help = "print this help and end, whatever else is given",
     .take = TakeCommand,
     .tag = {Command::Help},
     .aliases = "-h /?",
     .wins = true},
};

constexpr char UsageLead[] = "usage: blockpub ";
constexpr char UsageTail[] =
    "Stop it with Ctrl+C, by closing its console, or with blockpub --stop.\n"
    "Exit status: 0 done; 1 the block could not be published, or --stop found no\n"
    "publisher running; 2 bad arguments.\n";
constexpr std::size_t SynopsisWidth = 80;  // the synopsis wraps before it reaches this column

std::string BuildUsage() {
    // The synopsis: the options that publish, wrapped, then each command on a line of its own.
    const std::string lead = UsageLead;
    std::string text;
    std::string line = lead;
    for (const Option& option : OptionTable) {
        if (option.alone || option.wins) continue;
        std::string item = std::string("[") + option.name + " " + option.value + "]";
        if (option.repeats) item += "...";
        if (line.size() > lead.size() && line.size() + 1 + item.size() >= SynopsisWidth) {
            text += line + "\n";
            line = std::string(lead.size(), ' ');
        } else if (line.size() > lead.size()) {
            line += ' ';
        }
        line += item;
    }
    text += line + "\n";
    for (const Option& option : OptionTable)
        if (option.alone || option.wins)
            text += "       blockpub " + std::string(option.name) + "\n";

    text += "\nCreates the shared block " + std::string(InfoBlockName) + " (" +
            std::to_string(InfoBlockSize) + " bytes) and keeps it until stopped.\n";
    text += option_table::OptionList(OptionTable);
    return text + UsageTail;
}

// An argument outside the table: blockpub takes none.
result::Result<void> TakeOther(Options&, std::string_view argument) {
    // Anything that begins with a dash is reported as an unknown option, a lone "-" included;
    // other words are called unexpected arguments.
    if (argument.starts_with("-")) return option_table::UnknownOption(argument);
    return Failure("unexpected argument " + std::string(argument));
}

}  // namespace

result::Result<Options> ParseArguments(std::span<const std::string_view> arguments) {
    // Starts from the defaults, so options that are not given keep them. On failure the partly
    // filled Options are dropped and only the message is returned.
    Options options;
    if (auto parsed = option_table::Parse(OptionTable, arguments, options, TakeOther); !parsed)
        return Failure(std::move(parsed).error());
    return options;
}

std::vector<std::string> TextWarnings(const Options& options) {
    std::vector<std::string> warnings;
    for (std::size_t i = 0; i < InfoTextCount; ++i)
        if (!options.textsCut[i].empty())
            warnings.push_back("text " + std::to_string(i) + " \"" + options.textsCut[i] +
                               "\" has characters outside the system's code page (" +
                               std::to_string(GetACP()) + "), published as \"" +
                               win32::FromCodePage(options.texts[i]) + "\"");
    return warnings;
}

std::vector<std::string> OptionHeads() { return option_table::Heads(OptionTable); }

std::string_view UsageText() {
    // Built on the first call and kept for the rest of the run, which is what keeps the returned
    // view valid.
    static const std::string usage = BuildUsage();
    return usage;
}

}  // namespace blockpub
