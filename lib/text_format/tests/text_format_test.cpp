// Lists, hexadecimal numbers and quoted names as the reports print them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text_format/text_format.h"

namespace {

TEST(TextFormatJoined, PutsTheSeparatorBetweenItemsOnly) {
    struct Case {
        std::vector<std::string> items;
        const char* separator;
        const char* joined;
    };
    const Case cases[] = {
        {{}, ", ", ""},
        {{"one"}, ", ", "one"},
        {{"a", "b", "c"}, ", ", "a, b, c"},
        {{"x failed", "y failed"}, "; ", "x failed; y failed"},
    };
    for (const Case& c : cases) EXPECT_EQ(text_format::Joined(c.items, c.separator), c.joined);
    EXPECT_EQ(text_format::Joined({"a", "b"}), "a, b");  // the separator unless told
}

TEST(TextFormatHex, WritesUpperCaseDigitsPaddedToTheWidth) {
    struct Case {
        uint32_t value;
        int digits;
        const char* text;
    };
    const Case cases[] = {
        {0, 8, "0x00000000"},        {0x1C0, 4, "0x01C0"},          {0x14C, 4, "0x014C"},
        {0x12345, 4, "0x12345"},     {0xC0000005, 8, "0xC0000005"}, {0xFFFFFFFF, 8, "0xFFFFFFFF"},
        {0xabcdef, 8, "0x00ABCDEF"},
    };
    for (const Case& c : cases) EXPECT_EQ(text_format::Hex(c.value, c.digits), c.text);
    EXPECT_EQ(text_format::Hex(0x28), "0x00000028");  // eight digits unless told
}

TEST(TextFormatQuoted, PutsATextBetweenDoubleQuotesAsItStands) {
    EXPECT_EQ(text_format::Quoted("data"), "\"data\"");
    EXPECT_EQ(text_format::Quoted(""), "\"\"");
    EXPECT_EQ(text_format::Quoted(std::string("a \"b\"")), "\"a \"b\"\"");
}

// A code reads from its top byte; one that is not four printable characters is a number.
TEST(TextFormatQuoted, WritesACodeAsItsCharactersOrInHex) {
    struct Case {
        uint32_t code;
        const char* text;
    };
    const Case cases[] = {
        {0x76726E64, "\"vrnd\""},   {0x636C7220, "\"clr \""},   {0x20202020, "\"    \""},
        {0x7E7E7E7E, "\"~~~~\""},   {0x636C7200, "0x636C7200"}, {0x7F726E64, "0x7F726E64"},
        {0x76726E1F, "0x76726E1F"}, {0, "0x00000000"},          {0xFFFFFFFF, "0xFFFFFFFF"},
    };
    for (const Case& c : cases) EXPECT_EQ(text_format::Quoted(c.code), c.text);
}

}  // namespace
