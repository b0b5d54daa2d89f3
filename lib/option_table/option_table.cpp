/*
 * Holds the parts of the option table that do not depend on the target type: the wording of the
 * shared refusals and the layout of one entry in the usage text.
 */
#include "option_table.h"

#include <algorithm>
#include <cstring>

namespace option_table {

result::Failure<std::string> NeedsValue(const char* name, const char* needs) {
    return result::Failure(std::string(name) + " needs " + (needs ? needs : "a value"));
}

result::Failure<std::string> StandsAlone(std::string_view argument) {
    return result::Failure(std::string(argument) + " stands alone");
}

result::Failure<std::string> UnknownOption(std::string_view argument) {
    return result::Failure("unknown option " + std::string(argument));
}

std::string OptionEntry(const char* name, const char* value, const char* help,
                        std::size_t helpColumn) {
    std::string text;
    std::string line = std::string("  ") + name + (value ? std::string(" ") + value : "");
    for (;;) {
        // Pads to the column but adds at least one blank: with column 12, "  --file FILE" has 13
        // characters and grows to 14. Later lines start empty, so they get only the indent.
        line.resize(std::max(helpColumn, line.size() + 1), ' ');
        const char* end = std::strchr(help, '\n');
        line.append(help, end ? end : help + std::strlen(help));
        text += line + "\n";
        if (!end) return text;
        help = end + 1;
        line.clear();
    }
}

}  // namespace option_table
