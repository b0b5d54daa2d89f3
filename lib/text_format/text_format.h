// Small pieces of the text our programs write for people: lists, hexadecimal numbers and
// quoted names.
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

}  // namespace text_format
