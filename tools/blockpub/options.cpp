#include "options.h"

#include <charconv>
#include <cstddef>

namespace blockpub {

using result::Failure;

namespace {

// A whole decimal number, optionally negative, with nothing around it.
template <typename Integer>
std::optional<Integer> ParseWhole(std::string_view text, Integer low, Integer high) {
    long long number = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    if (text.empty() || error != std::errc{} || stop != end) return std::nullopt;
    if (number < static_cast<long long>(low) || number > static_cast<long long>(high))
        return std::nullopt;
    return static_cast<Integer>(number);
}

struct IndexedArgument {
    std::size_t index;
    std::string_view rest;
};

// "N=REST" with N below count.
result::Result<IndexedArgument> SplitIndexed(std::string_view option,
                                                          std::string_view argument,
                                                          std::size_t count, const char* form) {
    const std::size_t equals = argument.find('=');
    if (equals == std::string_view::npos)
        return Failure(std::string(option) + " needs " + form);
    const auto index = ParseWhole<std::size_t>(argument.substr(0, equals), 0, count - 1);
    if (!index)
        return Failure(std::string(option) + " " + std::string(argument) + ": N must be 0 to " +
                             std::to_string(count - 1));
    return IndexedArgument{*index, argument.substr(equals + 1)};
}

}  // namespace

result::Result<Options> ParseArguments(std::span<const std::string_view> arguments) {
    Options options;
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        options.command = Command::Help;
        return options;
    }
    if (arguments.size() == 1 && arguments[0] == "--stop") {
        options.command = Command::Stop;
        return options;
    }
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view option = arguments[i];
        if (option == "--help" || option == "-h" || option == "--stop")
            return Failure(std::string(option) + " stands alone");
        const bool known = option == "--text" || option == "--value" || option == "--lead-word" ||
                           option == "--seconds" || option == "--tick";
        if (!known) {
            if (option.starts_with("-")) return Failure("unknown option " + std::string(option));
            return Failure("unexpected argument " + std::string(option));
        }
        if (i + 1 == arguments.size()) {
            if (option == "--text") return Failure("--text needs N=TEXT");
            if (option == "--value") return Failure("--value needs N=NUMBER");
            return Failure(std::string(option) + " needs a number");
        }
        const std::string_view argument = arguments[++i];

        if (option == "--text") {
            auto split = SplitIndexed(option, argument, info_block::TextCount, "N=TEXT");
            if (!split) return Failure(split.error());
            const auto [index, text] = *split;
            if (text.size() > info_block::TextSize)
                return Failure("--text " + std::to_string(index) + ": at most 255 bytes (got " +
                                     std::to_string(text.size()) + ")");
            options.texts[index] = std::string(text);
        } else if (option == "--value") {
            auto split = SplitIndexed(option, argument, info_block::ValueCount, "N=NUMBER");
            if (!split) return Failure(split.error());
            const auto [index, text] = *split;
            const auto value = ParseWhole<int32_t>(text, INT32_MIN, INT32_MAX);
            if (!value)
                return Failure("--value " + std::string(argument) +
                                     ": not a whole number from -2147483648 to 2147483647");
            options.values[index] = *value;
        } else if (option == "--lead-word") {
            const auto word = ParseWhole<uint32_t>(argument, 0, UINT32_MAX);
            if (!word)
                return Failure("--lead-word " + std::string(argument) +
                                     ": not a whole number from 0 to 4294967295");
            options.leadWord = *word;
        } else if (option == "--seconds") {
            const auto seconds = ParseWhole<uint32_t>(argument, 1, MaxSeconds);
            if (!seconds)
                return Failure("--seconds " + std::string(argument) +
                                     ": not a whole number from 1 to " + std::to_string(MaxSeconds));
            options.seconds = *seconds;
        } else {
            const auto tick = ParseWhole<uint32_t>(argument, 1, MaxTickMs);
            if (!tick)
                return Failure("--tick " + std::string(argument) +
                                     ": not a whole number from 1 to " + std::to_string(MaxTickMs));
            options.tickMs = *tick;
        }
    }
    return options;
}

std::string_view UsageText() {
    return "usage: blockpub [--text N=TEXT]... [--value N=NUMBER]... [--lead-word NUMBER]\n"
           "                [--seconds S] [--tick MS]\n"
           "       blockpub --stop\n"
           "       blockpub --help\n"
           "\n"
           "Creates the shared block VELDRIXJUKORA (1056 bytes) and keeps it until stopped.\n"
           "  --text N=TEXT      text N (0 to 3), at most 255 bytes; default \"text[N]\"\n"
           "  --value N=NUMBER   number N (0 to 7), -2147483648 to 2147483647; default N\n"
           "  --lead-word NUMBER the block's first word, 0 to 4294967295; default 0\n"
           "  --seconds S        end after S seconds (1 to 1000000) instead of waiting\n"
           "  --tick MS          every MS milliseconds (1 to 60000) add 1 to every number\n"
           "  --stop             stop the running publisher and end\n"
           "Stop it with Ctrl+C, by closing its console, or with blockpub --stop.\n"
           "Exit status: 0 done, 1 the block could not be published, 2 bad arguments.\n";
}

}  // namespace blockpub
