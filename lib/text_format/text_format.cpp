/*
 * Builds report text in memory, appending list items in order and formatting numbers through
 * snprintf.
 */
#include "text_format.h"

#include <cstdio>

namespace text_format {

std::string Joined(const std::vector<std::string>& items, const char* separator) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : separator) + item;
    return text;
}

std::string Hex(uint32_t value, int digits) {
    char text[16];
    // The star reads its minimum width from `digits`.
    std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
    return text;
}

}  // namespace text_format
