// Small pieces of the text our programs write for people: lists, hexadecimal numbers, quoted
// names, and counts and sizes with their thousands grouped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace text_format {

// The items one after another with `separator` between them ("a, b, c"); empty for no items.
std::string Joined(const std::vector<std::string>& items, const char* separator = ", ");

// "0x" and `value` in upper-case hexadecimal, with at least `digits` digits: Hex(0x1C0, 4) is
// "0x01C0", Hex(0xC0000005) "0xC0000005".
std::string Hex(uint32_t value, int digits = 8);

// `text` between double quotes, as it stands: Quoted("data") is "\"data\"".
std::string Quoted(std::string_view text);

// A four-character code, its top byte first, between double quotes when all four bytes are
// printable ASCII ("\"vrnd\"", "\"clr \""); any other in hexadecimal, "0xFFFFFFFF".
std::string Quoted(uint32_t code);

// A count with its thousands grouped by commas: Grouped(25000) is "25,000".
std::string Grouped(uint64_t value);

// A size in bytes for people, in steps of 1024: "1 byte", "1,000 bytes", "3.5 KB", "200 MB";
// one decimal below 10 (none when it would be ".0"), whole numbers from 10 on, GB the largest.
std::string SizeText(uint64_t bytes);

}  // namespace text_format
