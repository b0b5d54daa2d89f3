// blockpub's command line: what to publish, for how long, and whether the numbers move.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/info_block.h"
#include "result/result.h"

namespace blockpub {

enum class Command { Publish, Stop, Help };

struct Options {
    Command command = Command::Publish;
    uint32_t leadWord = 0;
    // The defaults name each field, so that a viewer shows at a glance which line comes from where.
    // In the system's code page, as the block holds them.
    std::array<std::string, InfoTextCount> texts{"text[0]", "text[1]", "text[2]", "text[3]"};
    // Each text as given (UTF-8) where a character of it has no place in the code page and is
    // published as "?"; empty where the text went in whole.
    std::array<std::string, InfoTextCount> textsCut;
    std::array<int32_t, InfoValueCount> values{0, 1, 2, 3, 4, 5, 6, 7};
    std::optional<uint32_t> seconds;  // none: until stopped
    std::optional<uint32_t> tickMs;   // none: the numbers stay as given
};

// The arguments after the program's name (UTF-8), or one line (without the program's name) that
// says what is wrong with them.
result::Result<Options> ParseArguments(std::span<const std::string_view> arguments);

// One line for each text that is published with "?" for characters outside the code page.
std::vector<std::string> TextWarnings(const Options& options);

std::string_view UsageText();

// What the usage text shows of each option before its help ("--text N=TEXT"), in its order.
std::vector<std::string> OptionHeads();

inline constexpr uint32_t MaxSeconds = 1000000;
inline constexpr uint32_t MaxTickMs = 60000;

}  // namespace blockpub
