// The validator's JSON writer, and the tests' reader it is read back with.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "json_reader.h"
#include "tools/hostsim/validate/json_writer.h"
#include "testing/test_helpers.h"

namespace {

using hostsim::JsonQuoted;
using hostsim::JsonWriter;

struct EscapeCase {
    const char* name;
    std::string raw;
    std::string quoted;  // as RFC 8259 writes it
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// object's bytes.
void PrintTo(const EscapeCase& c, std::ostream* out) { *out << c.name; }

// The control character case passes its length, 3, because a plain literal would end at its null
// byte. The delete and UTF-8 cases expect ordinary literals, since a raw one would keep \x7f as
// four characters.
const EscapeCase escapeCases[] = {
    {"empty", "", R"("")"},
    {"plain", "resources.gdi", R"("resources.gdi")"},
    {"quote", "answered \"vrnd\"", R"("answered \"vrnd\"")"},
    {"backslash", "Z:\\build\\tintvis.dll", R"("Z:\\build\\tintvis.dll")"},
    {"short escapes", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
    {"other control characters", std::string("\x01\x1f\x00", 3), R"("\u0001\u001f\u0000")"},
    {"delete is no control character", "\x7f", "\"\x7f\""},
    {"slash stays", "a/b", R"("a/b")"},
    {"UTF-8 passes unchanged", "\xC3\xA9t\xC3\xA9", "\"\xC3\xA9t\xC3\xA9\""},
};

class JsonEscapes : public testing::TestWithParam<EscapeCase> {};

TEST_P(JsonEscapes, QuoteAsTheStandardAsksAndReadBack) {
    const EscapeCase& c = GetParam();
    EXPECT_EQ(JsonQuoted(c.raw), c.quoted);
    // A quoted string is a whole JSON document by itself, so it needs no array or object around
    // it.
    const auto read = ReadJson(JsonQuoted(c.raw));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->text, c.raw);
}

INSTANTIATE_TEST_SUITE_P(EachKind, JsonEscapes, testing::ValuesIn(escapeCases),
                         test_helpers::CaseName);

// Empty containers stay on one line, as [] and {}, while filled ones put each element on its own
// line. The second argument of Number is the count of digits after the point, so 1.5 with 2 is
// written 1.50.
TEST(JsonWriter, LaysOutNestedContainersTwoSpacesALevel) {
    JsonWriter json;
    json.BeginObject();
    json.Key("name").String("file.format");
    json.Key("checks").BeginArray();
    json.BeginObject().Key("level").Integer(1).Key("ok").Boolean(true).EndObject();
    json.BeginArray().EndArray();
    json.BeginObject().EndObject();
    json.Null();
    json.EndArray();
    json.Key("seconds").Number(1.5, 2);
    json.EndObject();
    EXPECT_EQ(json.Text(),
              "{\n"
              "  \"name\": \"file.format\",\n"
              "  \"checks\": [\n"
              "    {\n"
              "      \"level\": 1,\n"
              "      \"ok\": true\n"
              "    },\n"
              "    [],\n"
              "    {},\n"
              "    null\n"
              "  ],\n"
              "  \"seconds\": 1.50\n"
              "}\n");
}

TEST(JsonWriter, WritesNumbersThatJsonCarries) {
    JsonWriter json;
    json.BeginArray();
    json.Integer(0)
        .Integer(-4)
        .Integer(std::numeric_limits<int64_t>::max())
        .Integer(std::numeric_limits<int64_t>::min());
    // Expected with fixed digits: 0.0005 rounds up to 0.001, -0.0001 rounds to 0.000 without a
    // minus sign, 2/3 becomes 0.67, and 1e15 is written out without an exponent.
    json.Number(0.0005, 3).Number(-0.0001, 3).Number(2.0 / 3.0, 2).Number(1e15, 1);
    // JSON has no literal for NaN or infinity, so null stands in their place and the text stays
    // readable.
    json.Number(std::nan(""), 3).Number(std::numeric_limits<double>::infinity(), 3);
    json.EndArray();
    EXPECT_EQ(json.Text(),
              "[\n  0,\n  -4,\n  9223372036854775807,\n  -9223372036854775808,\n  0.001,\n  "
              "0.000,\n  0.67,\n"
              "  1000000000000000.0,\n  null,\n  null\n]\n");
    const auto read = ReadJson(json.Text());
    ASSERT_TRUE(read) << read.error();
    // Four integers, four numbers and two nulls make ten items; index 6 is the rounded 2/3 and
    // index 8 the NaN.
    EXPECT_EQ(read->items.size(), 10u);
    EXPECT_DOUBLE_EQ(read->items[6].number, 0.67);
    EXPECT_EQ(read->items[8].kind, JsonValue::Kind::Null);
}

// JSON text is UTF-8: every character of the first 256, those from 128 on as their two UTF-8 bytes.
TEST(JsonWriter, RoundTripsEveryCharacterOfAString) {
    std::string all;
    // Starts at 1; the null character has its own case in escapeCases.
    for (int c = 1; c < 128; ++c) all += static_cast<char>(c);
    for (int c = 128; c < 256; ++c) {
        // The shift binds tighter than the OR. For 0xE9 the lead byte is 0xC0 | 3 = 0xC3 and the
        // next one 0x80 | 0x29 = 0xA9.
        all += static_cast<char>(0xC0 | c >> 6);
        all += static_cast<char>(0x80 | (c & 0x3F));
    }
    JsonWriter json;
    // The same string serves as key and as value, so escaping is checked in both places.
    json.BeginObject().Key(all).String(all).EndObject();
    const auto read = ReadJson(json.Text());
    ASSERT_TRUE(read) << read.error();
    ASSERT_EQ(read->members.size(), 1u);
    EXPECT_EQ(read->members[0].name, all);
    EXPECT_EQ(read->members[0].value.text, all);
}

struct BadDocumentCase {
    const char* text;
    const char* why;
};

TEST(ReadJson, RefusesWhatIsNoJson) {
    const BadDocumentCase cases[] = {
        {"", "no value at all"},
        {"{\"a\": 1,}", "a comma before the closing brace"},
        {"[1, 2,]", "a comma before the closing bracket"},
        {"{a: 1}", "a name without quotes"},
        {"{'a': 1}", "single quotes"},
        {"\"tab\there\"", "a raw control character in a string"},
        {R"("\x41")", "an escape JSON does not have"},
        {R"("\ud800")", "half a surrogate pair"},
        {"01", "a leading zero"},
        {"-", "a minus without digits"},
        {"1.", "a point without digits"},
        {"{} {}", "two documents"},
        {"[1, 2", "an array left open"},
        {"nul", "a word cut short"},
    };
    for (const BadDocumentCase& c : cases) {
        SCOPED_TRACE(c.why);
        const auto read = ReadJson(c.text);
        // An ASSERT, because error() below is only meaningful for a failed result; the first
        // document wrongly accepted ends the whole test.
        ASSERT_FALSE(read);
        // Searching backwards from position 0 can match only at the start, so this checks the
        // prefix and leaves the offset and the library's wording open.
        EXPECT_EQ(read.error().rfind("at ", 0), 0u) << read.error();
    }
}

TEST(ReadJson, ReadsSurrogatePairsAsUtf8) {
    const auto read = ReadJson(R"(["\u00e9\ud83c\udfb5"])");
    ASSERT_TRUE(read) << read.error();
    // The pair D83C DFB5 joins to 0x10000 + (0x3C << 10) + 0x3B5 = 0x1F3B5, which takes the four
    // bytes F0 9F 8E B5; 00E9 before it takes two, C3 A9.
    EXPECT_EQ(read->items[0].text, "\xC3\xA9\xF0\x9F\x8E\xB5");
}

}  // namespace
