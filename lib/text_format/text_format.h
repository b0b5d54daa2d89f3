// Small pieces of the text our programs write for people: lists and hexadecimal numbers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace text_format {

// The items one after another with `separator` between them ("a, b, c"); empty for no items.
std::string Joined(const std::vector<std::string>& items, const char* separator = ", ");

// "0x" and `value` in upper-case hexadecimal, with at least `digits` digits: Hex(0x1C0, 4) is
// "0x01C0", Hex(0xC0000005) "0xC0000005".
std::string Hex(uint32_t value, int digits = 8);

}  // namespace text_format
