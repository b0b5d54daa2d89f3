// blockpub's command line: what to publish, for how long, and whether the numbers move.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "viewer/info_block.h"
#include "result/result.h"

namespace blockpub {

enum class Command { Publish, Stop, Help };

struct Options {
    Command command = Command::Publish;
    uint32_t leadWord = 0;
    // The defaults name each field, so that a viewer shows at a glance which line comes from where.
    std::array<std::string, InfoTextCount> texts{"text[0]", "text[1]", "text[2]", "text[3]"};
    std::array<int32_t, InfoValueCount> values{0, 1, 2, 3, 4, 5, 6, 7};
    std::optional<uint32_t> seconds;  // none: until stopped
    std::optional<uint32_t> tickMs;   // none: the numbers stay as given
};

// The arguments after the program's name, or one line (without the program's name) that says
// what is wrong with them.
result::Result<Options> ParseArguments(std::span<const std::string_view> arguments);

std::string_view UsageText();

inline constexpr uint32_t MaxSeconds = 1000000;
inline constexpr uint32_t MaxTickMs = 60000;

}  // namespace blockpub
