// formconv's command line: the text form to read and the stream to write.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "result/result.h"

namespace formconv {

struct Options {
    std::string input;   // TEXTFORM, the text form description (UTF-8)
    std::string output;  // OUTPUT, where its form stream goes (UTF-8)
    bool help = false;
};

// The arguments after the program's name (UTF-8), or one line that says what is wrong with them.
result::Result<Options> ParseArguments(std::span<const std::string_view> arguments);

// What formconv --help prints: what it does, its errors, every option and the exit statuses.
const std::string& UsageText();

// What the usage text shows of each option before its help ("--help, -h, /?"), in its order.
std::vector<std::string> OptionHeads();

}  // namespace formconv
