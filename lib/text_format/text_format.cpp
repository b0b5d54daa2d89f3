/*
 * Builds each text as a new string from the arguments alone, with no shared state. A code with an
 * unprintable byte falls back to Hex, and a printable one goes through the text form of Quoted.
 * Sizes below 1024 take their digits from Grouped.
 */
#include "text_format.h"

#include <cmath>
#include <cstdio>
#include <iterator>

namespace text_format {

std::string Joined(const std::vector<std::string>& items, const char* separator) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : separator) + item;
    return text;
}

std::string Hex(uint32_t value, int digits) {
    char text[16];
    // The buffer has room for 13 digits after the 0x and before the NUL.
    std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
    return text;
}

std::string Quoted(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    quoted += text;
    quoted += '"';
    return quoted;
}

std::string Quoted(uint32_t code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<unsigned char>(code >> shift);
        if (c < 0x20 || c > 0x7E) return Hex(code);
        text += static_cast<char>(c);
    }
    return Quoted(text);
}

std::string Grouped(uint64_t value) {
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // Counts the digits left, this one included: in 25000 three are left at i = 2, which gives
        // 25,000. The test of i keeps 100000 from starting with a comma.
        if (i != 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

std::string SizeText(uint64_t bytes) {
    if (bytes < 1024) return Grouped(bytes) + (bytes == 1 ? " byte" : " bytes");
    const char* const units[] = {"KB", "MB", "GB"};
    double size = static_cast<double>(bytes) / 1024.0;
    size_t unit = 0;
    // Stops at the last unit so that the index stays inside the table, however large the size:
    // 5120 GB remains in GB.
    while (size >= 1024.0 && unit + 1 < std::size(units)) {
        size /= 1024.0;
        ++unit;
    }
    char text[32];
    // Whole numbers from 10 on; one decimal below, without a trailing ".0".
    if (size >= 10.0 || size == std::floor(size))
        std::snprintf(text, sizeof text, "%.0f %s", size, units[unit]);
    else
        std::snprintf(text, sizeof text, "%.1f %s", size, units[unit]);
    return text;
}

}  // namespace text_format
