#include "option_table.h"

#include <algorithm>
#include <cstring>

namespace option_table {

bool IsAlias(const char* aliases, std::string_view name) {
    if (!aliases || name.empty()) return false;
    std::string_view rest = aliases;
    while (!rest.empty()) {
        const std::size_t blank = std::min(rest.find(' '), rest.size());
        if (rest.substr(0, blank) == name) return true;
        rest.remove_prefix(std::min(blank + 1, rest.size()));
    }
    return false;
}

result::Failure<std::string> NeedsValue(const char* name, const char* needs) {
    return result::Failure(std::string(name) + " needs " + (needs ? needs : "a value"));
}

result::Failure<std::string> StandsAlone(std::string_view argument) {
    return result::Failure(std::string(argument) + " stands alone");
}

result::Failure<std::string> UnknownOption(std::string_view argument) {
    return result::Failure("unknown option " + std::string(argument));
}

std::string Head(const char* name, const char* aliases, const char* value) {
    std::string head = name;
    if (aliases) {
        for (const char* c = aliases; *c != '\0'; ++c) {
            if (c == aliases || c[-1] == ' ') head += ", ";
            if (*c != ' ') head += *c;
        }
    }
    if (value) head += std::string(" ") + value;
    return head;
}

namespace {

constexpr std::size_t Indent = 2;  // before each head
constexpr std::size_t Gap = 2;     // at the least between the longest head and its help

}  // namespace

std::size_t HelpColumn(const std::vector<std::string>& heads) {
    std::size_t longest = 0;
    for (const std::string& head : heads) longest = std::max(longest, head.size());
    return std::min(Indent + longest + Gap, MostHelpColumn);
}

std::string OptionEntry(const std::string& head, const char* help, std::size_t helpColumn) {
    std::string text;
    std::string line = std::string(Indent, ' ') + head;
    if (!help) return line + "\n";
    // The help starts on the head's line when the head leaves a blank before the column.
    if (line.size() + 1 > helpColumn) {
        text += line + "\n";
        line.clear();
    }
    bool lineHasWords = false;
    const auto endLine = [&] {
        text += line + "\n";
        line.clear();
        lineHasWords = false;
    };
    for (const char* at = help;;) {
        const std::size_t length = std::strcspn(at, " \n");
        if (length > 0) {
            const std::string_view word(at, length);
            // A word that does not fit goes to the next line; one longer than the room stands
            // alone on its line.
            if (lineHasWords && line.size() + 1 + word.size() > UsageWidth) endLine();
            if (!lineHasWords) {
                line.resize(helpColumn, ' ');
            } else {
                line += ' ';
            }
            line += word;
            lineHasWords = true;
        }
        at += length;
        if (*at == '\0') break;
        if (*at == '\n') endLine();
        ++at;
    }
    if (lineHasWords || text.empty()) endLine();
    return text;
}

}  // namespace option_table
