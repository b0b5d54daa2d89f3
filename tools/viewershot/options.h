// viewershot's command line: where the picture goes and how many presses come before it.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "result/result.h"

namespace viewershot {

inline constexpr long MostPresses = 100;

struct Options {
    std::string picturePath;  // the PNG file to write (UTF-8)
    long presses = 1;         // presses of Button1 before the picture, 0 to MostPresses
    bool help = false;
};

// The arguments after the program's name (UTF-8), or one line that says what is wrong with them.
result::Result<Options> ParseArguments(std::span<const std::string_view> arguments);

// What viewershot --help prints: what it does, every option and the exit statuses.
const std::string& UsageText();

// What the usage text shows of each option before its help ("--presses N"), in its order.
std::vector<std::string> OptionHeads();

}  // namespace viewershot
