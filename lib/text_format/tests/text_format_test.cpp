// Lists, hexadecimal numbers, quoted names, counts and sizes as the reports print them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "text_format/text_format.h"

namespace {

// An empty list gives an empty text, one item stands alone, and three items take two separators of
// the caller's choice.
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
    // The width is a minimum: 0x12345 asked for in 4 digits keeps all five, while 0x1C0 gains one
    // zero. 0xabcdef has only letters, so it checks the case as well as the padding.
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
    // Quotes inside the text get no escape: the two around b come out as they are, within the
    // outer pair.
    EXPECT_EQ(text_format::Quoted(std::string("a \"b\"")), "\"a \"b\"\"");
}

// A code reads from its top byte; one that is not four printable characters is a number.
TEST(TextFormatQuoted, WritesACodeAsItsCharactersOrInHex) {
    struct Case {
        uint32_t code;
        const char* text;
    };
    // 0x20 and 0x7E are the first and last bytes taken as characters; 0x1F, 0x7F and 0x80 lie just
    // outside. One such byte, at the top or the bottom, turns the whole code into a number:
    // 0x636C7200 shows none of its three letters.
    const Case cases[] = {
        {0x76726E64, "\"vrnd\""},   {0x636C7220, "\"clr \""},   {0x20202020, "\"    \""},
        {0x7E7E7E7E, "\"~~~~\""},   {0x636C7200, "0x636C7200"}, {0x7F726E64, "0x7F726E64"},
        {0x76726E1F, "0x76726E1F"}, {0x80414243, "0x80414243"}, {0, "0x00000000"},
        {0xFFFFFFFF, "0xFFFFFFFF"},
    };
    for (const Case& c : cases) EXPECT_EQ(text_format::Quoted(c.code), c.text);
}

TEST(TextFormatGrouped, PutsACommaBeforeEachGroupOfThreeDigits) {
    struct Case {
        uint64_t value;
        const char* text;
    };
    // 999 and 1000 stand on either side of the first comma. 100000 has a digit count divisible by
    // three and must not begin with a comma; UINT64_MAX has 20 digits, so two lead and six groups
    // follow.
    const Case cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {25000, "25,000"},
        {100000, "100,000"},
        {1234567, "1,234,567"},
        {UINT64_MAX, "18,446,744,073,709,551,615"},
    };
    for (const Case& c : cases) EXPECT_EQ(text_format::Grouped(c.value), c.text) << c.value;
}

TEST(TextFormatSizeText, CountsBytesThenStepsBy1024) {
    constexpr uint64_t KB = 1024;
    constexpr uint64_t MB = 1024 * KB;
    constexpr uint64_t GB = 1024 * MB;
    struct Case {
        uint64_t bytes;
        const char* text;
        const char* why;
    };
    // 10.5 KB is an exact tie, so the expected 10 needs printf to round ties to even. 1023 and KB
    // stand on either side of the change from bytes to units.
    const Case cases[] = {
        {0, "0 bytes", "none"},
        {1, "1 byte", "one alone"},
        {24, "24 bytes", "a few"},
        {1023, "1,023 bytes", "the most still counted in bytes, grouped"},
        {KB, "1 KB", "a whole number below 10 without its .0"},
        {KB + KB / 2, "1.5 KB", "one decimal below 10"},
        {3 * KB + KB / 2, "3.5 KB", "one decimal below 10"},
        {10 * KB, "10 KB", "whole numbers from 10 on"},
        {10 * KB + KB / 2, "10 KB", "no decimal from 10 on"},
        {200 * MB, "200 MB", "the next step"},
        {GB, "1 GB", "the largest step"},
        {5 * 1024 * GB, "5120 GB", "no step beyond GB"},
    };
    for (const Case& c : cases) EXPECT_EQ(text_format::SizeText(c.bytes), c.text) << c.why;
}

}  // namespace
