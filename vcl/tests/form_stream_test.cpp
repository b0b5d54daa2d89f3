// The form description formats: the text parser, the binary writer and the binary reader,
// checked against the stream layout (type bytes and little-endian payloads) and against
// damaged streams.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/exception.h"
#include "vcl/form_stream_reader.h"
#include "vcl/form_stream_writer.h"
#include "vcl/form_text_parser.h"

namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;
using vcl::FormValue;

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// A stream holding one component "A" of class "TX" with the single property "P".
std::vector<std::uint8_t> OnePropertyStream(std::string_view valueBytes) {
    std::string stream = "TPF0" "\x02" "TX" "\x01" "A" "\x01" "P";
    stream.append(valueBytes);
    stream.append("\0\0"sv);  // end of the property list, end of the child list
    return Bytes(stream);
}

std::string OnePropertyText(std::string_view valueText) {
    return "object A: TX\n  P = " + std::string(valueText) + "\nend\n";
}

struct ValueCase {
    const char* name;
    std::string text;   // the value as the text form writes it
    std::string bytes;  // type byte and payload, from the stream layout
    FormValue value;    // what it reads back as
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ValueCase& c, std::ostream* out) { *out << c.name; }

// Expected bytes follow the stream's table of type bytes: 2 Int8, 3 Int16, 4 Int32, 19 Int64,
// 6 String, 12 LString, 18 WString, 7 Ident, 8 False, 9 True, 11 Set, 1 List, 0 list end,
// 10 Binary, 13 Nil; integers take the smallest type that holds them.
std::vector<ValueCase> ValueCases() {
    const std::string longText(300, 'x');
    return {
        {"Int8Zero", "0", "\x02\x00"s, FormValue::Integer(0)},
        {"Int8Largest", "127", "\x02\x7F", FormValue::Integer(127)},
        {"Int8Smallest", "-128", "\x02\x80", FormValue::Integer(-128)},
        {"Int8FontHeight", "-11", "\x02\xF5", FormValue::Integer(-11)},
        {"Int16JustAboveInt8", "128", "\x03\x80\x00"s, FormValue::Integer(128)},
        {"Int16JustBelowInt8", "-129", "\x03\x7F\xFF", FormValue::Integer(-129)},
        {"Int16FormLeft", "201", "\x03\xC9\x00"s, FormValue::Integer(201)},
        {"Int16Largest", "32767", "\x03\xFF\x7F", FormValue::Integer(32767)},
        {"Int16Hex", "$FF", "\x03\xFF\x00"s, FormValue::Integer(255)},
        {"Int32JustAboveInt16", "32768", "\x04\x00\x80\x00\x00"s, FormValue::Integer(32768)},
        {"Int32JustBelowInt16", "-32769", "\x04\xFF\x7F\xFF\xFF", FormValue::Integer(-32769)},
        {"Int32Largest", "2147483647", "\x04\xFF\xFF\xFF\x7F", FormValue::Integer(2147483647)},
        {"Int32Smallest", "-2147483648", "\x04\x00\x00\x00\x80"s, FormValue::Integer(-2147483647 - 1)},
        {"Int64JustAboveInt32", "2147483648", "\x13\x00\x00\x00\x80\x00\x00\x00\x00"s,
         FormValue::Integer(2147483648LL)},
        {"StringPlain", "'Form1'", "\x06\x05" "Form1", FormValue::String("Form1")},
        {"StringEmpty", "''", "\x06\x00"s, FormValue::String("")},
        {"StringDoubledQuote", "'It''s'", "\x06\x04" "It's", FormValue::String("It's")},
        {"StringCodesOnly", "#13#10", "\x06\x02\x0D\x0A", FormValue::String("\r\n")},
        {"StringCodesBetweenPieces", "'a'#9'b'", "\x06\x03" "a\tb", FormValue::String("a\tb")},
        {"StringHexCode", "#$41", "\x06\x01" "A", FormValue::String("A")},
        {"StringHighByteCode", "#255", "\x06\x01\xFF", FormValue::String("\xFF")},
        {"StringJoinedByPlus", "'ab' +\n    'cd'", "\x06\x04" "abcd", FormValue::String("abcd")},
        {"StringLongIsLString", "'" + longText + "'", "\x0C\x2C\x01\x00\x00"s + longText,
         FormValue::String(longText)},
        {"StringWideCode", "'A'#8364", "\x12\x02\x00\x00\x00" "A\x00\xAC\x20"s,
         FormValue::WideString(u"A\u20AC")},
        {"IdentColour", "clBtnFace", "\x07\x09" "clBtnFace", FormValue::Ident("clBtnFace")},
        {"IdentHandler", "Button1Click", "\x07\x0C" "Button1Click", FormValue::Ident("Button1Click")},
        {"IdentCharset", "DEFAULT_CHARSET", "\x07\x0F" "DEFAULT_CHARSET", FormValue::Ident("DEFAULT_CHARSET")},
        {"BooleanTrue", "True", "\x09", FormValue::Boolean(true)},
        {"BooleanFalse", "False", "\x08", FormValue::Boolean(false)},
        {"BooleanAnyCase", "false", "\x08", FormValue::Boolean(false)},
        {"SetEmpty", "[]", "\x0B\x00"s, FormValue::Set({})},
        {"SetOne", "[fsBold]", "\x0B\x06" "fsBold" "\x00"s, FormValue::Set({"fsBold"})},
        {"SetTwo", "[fsBold, fsItalic]", "\x0B\x06" "fsBold" "\x08" "fsItalic" "\x00"s,
         FormValue::Set({"fsBold", "fsItalic"})},
        {"ListOneString", "(\n  'Memo1')", "\x01\x06\x05" "Memo1" "\x00"s,
         FormValue::List({FormValue::String("Memo1")})},
        {"ListEmpty", "()", "\x01\x00"s, FormValue::List({})},
        {"ListMixed", "(1 'a' x)", "\x01\x02\x01\x06\x01" "a" "\x07\x01" "x" "\x00"s,
         FormValue::List({FormValue::Integer(1), FormValue::String("a"), FormValue::Ident("x")})},
        {"ListNested", "((1))", "\x01\x01\x02\x01\x00\x00"s,
         FormValue::List({FormValue::List({FormValue::Integer(1)})})},
        {"Binary", "{0A0B}", "\x0A\x02\x00\x00\x00\x0A\x0B"s, FormValue::Binary({0x0A, 0x0B})},
        {"Nil", "nil", "\x0D", FormValue{}},
    };
}

class ValueKinds : public testing::TestWithParam<ValueCase> {};

TEST_P(ValueKinds, TextConvertsToTheStreamBytes) {
    const ValueCase& c = GetParam();
    EXPECT_EQ(vcl::WriteFormStream(vcl::ParseTextForm(OnePropertyText(c.text))),
              OnePropertyStream(c.bytes));
}

TEST_P(ValueKinds, TextParsesToTheValue) {
    const ValueCase& c = GetParam();
    const vcl::FormObject root = vcl::ParseTextForm(OnePropertyText(c.text));
    ASSERT_EQ(root.properties.size(), 1u);
    EXPECT_EQ(root.properties[0].name, "P");
    EXPECT_EQ(root.properties[0].value, c.value);
}

TEST_P(ValueKinds, StreamBytesReadBackAsTheValue) {
    const ValueCase& c = GetParam();
    const vcl::FormObject root = vcl::ReadFormStream(OnePropertyStream(c.bytes));
    EXPECT_EQ(root.className, "TX");
    EXPECT_EQ(root.name, "A");
    ASSERT_EQ(root.properties.size(), 1u);
    EXPECT_EQ(root.properties[0].name, "P");
    EXPECT_EQ(root.properties[0].value, c.value);
    EXPECT_TRUE(root.children.empty());
}

INSTANTIATE_TEST_SUITE_P(FormStream, ValueKinds, testing::ValuesIn(ValueCases()),
                         [](const testing::TestParamInfo<ValueCase>& param) { return param.param.name; });

// Values the text form has no way to write, but that a stream may hold: the reader knows them.
struct StreamOnlyCase {
    const char* name;
    std::string bytes;
    FormValue value;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const StreamOnlyCase& c, std::ostream* out) { *out << c.name; }

FormValue Real(double value) {
    FormValue v;
    v.kind = FormValue::Kind::Real;
    v.real = value;
    return v;
}

class StreamOnlyValues : public testing::TestWithParam<StreamOnlyCase> {};

TEST_P(StreamOnlyValues, ReadAsTheirValue) {
    const vcl::FormObject root = vcl::ReadFormStream(OnePropertyStream(GetParam().bytes));
    ASSERT_EQ(root.properties.size(), 1u);
    EXPECT_EQ(root.properties[0].value, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    FormStream, StreamOnlyValues,
    testing::ValuesIn(std::vector<StreamOnlyCase>{
        // 1.5 as x87 extended: mantissa 0xC000000000000000, exponent 16383.
        {"Extended", "\x05\x00\x00\x00\x00\x00\x00\x00\xC0\xFF\x3F"s, Real(1.5)},
        {"Single", "\x0F\x00\x00\xC0\x3F"s, Real(1.5)},
        {"Double", "\x15\x00\x00\x00\x00\x00\x00\xF8\x3F"s, Real(1.5)},
        {"Currency", "\x10\x98\x3A\x00\x00\x00\x00\x00\x00"s, Real(1.5)},  // 15000 / 10000
        {"Utf8String", "\x14\x02\x00\x00\x00" "ab"s, FormValue::String("ab")},
    }),
    [](const testing::TestParamInfo<StreamOnlyCase>& param) { return param.param.name; });

TEST(FormStream, ComponentHeaderFlagsRoundTrip) {
    const char* text =
        "inherited Base: TX\n"
        "  object Kid: TY [3]\n"
        "  end\n"
        "  inline Part: TZ\n"
        "  end\n"
        "end\n";
    // Prefix byte 0xF0 | flags: 1 inherited, 2 child position (an integer value follows), 4 inline.
    const std::vector<std::uint8_t> expected = Bytes(
        "TPF0"
        "\xF1\x02" "TX" "\x04" "Base" "\x00"
        "\xF2\x02\x03\x02" "TY" "\x03" "Kid" "\x00\x00"
        "\xF4\x02" "TZ" "\x04" "Part" "\x00\x00"
        "\x00"sv);
    const vcl::FormObject parsed = vcl::ParseTextForm(text);
    EXPECT_EQ(vcl::WriteFormStream(parsed), expected);
    const vcl::FormObject read = vcl::ReadFormStream(expected);
    EXPECT_EQ(read, parsed);
    ASSERT_EQ(read.children.size(), 2u);
    EXPECT_EQ(read.flags, vcl::kFlagInherited);
    EXPECT_EQ(read.children[0].childPosition, 3);
    EXPECT_EQ(read.children[1].flags, vcl::kFlagInline);
}

TEST(FormStream, NestedComponentsKeepTheirOrder) {
    const char* text =
        "object Form1: TForm1\n"
        "  Left = 1\n"
        "  object A: TEdit\n"
        "    object Inner: TButton\n"
        "    end\n"
        "  end\n"
        "  object B: TMemo\n"
        "  end\n"
        "end\n";
    const vcl::FormObject read = vcl::ReadFormStream(vcl::WriteFormStream(vcl::ParseTextForm(text)));
    ASSERT_EQ(read.children.size(), 2u);
    EXPECT_EQ(read.children[0].name, "A");
    ASSERT_EQ(read.children[0].children.size(), 1u);
    EXPECT_EQ(read.children[0].children[0].name, "Inner");
    EXPECT_EQ(read.children[1].name, "B");
}

// --- damaged streams -----------------------------------------------------------------------

struct DamagedCase {
    const char* name;
    std::string bytes;
    std::vector<const char*> messageParts;  // each must appear in the message
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const DamagedCase& c, std::ostream* out) { *out << c.name; }

std::string Nested(int depth) { return std::string(static_cast<std::size_t>(depth), '\x01'); }

std::vector<DamagedCase> DamagedCases() {
    return {
        {"Empty", "", {"truncated", "offset 0", "signature"}},
        {"WrongSignature", "TPF1\x02" "TX\x01" "A\x00\x00"s, {"signature TPF0", "offset 0"}},
        {"TextFormInsteadOfBinary", "object A: TX\nend\n", {"signature TPF0"}},
        {"SignatureOnly", "TPF0", {"truncated", "offset 4", "root component"}},
        {"TruncatedInsideClassName", "TPF0\x06" "TFo", {"truncated", "offset 5", "root component"}},
        {"TruncatedInsideStringValue", "TPF0\x02" "TX\x01" "F\x07" "Caption\x06\x05" "Fo",
         {"truncated", "5 byte(s) needed, 2 left", "offset 19", "F.Caption"}},
        {"TruncatedInsideInteger", "TPF0\x02" "TX\x01" "F\x04" "Left\x03\xC9",
         {"truncated", "offset 15", "F.Left"}},
        {"TruncatedBeforePropertyListEnd", "TPF0\x02" "TX\x01" "F\x04" "Left\x02\x01",
         {"truncated", "offset 16", "property list of F"}},
        {"TruncatedBeforeChildListEnd", "TPF0\x02" "TX\x01" "F\x00"s, {"truncated", "offset 10", "child list of F"}},
        {"TruncatedInsideChild", "TPF0\x02" "TX\x01" "F\x00\x05" "TEdit\x05" "Ed"s,
         {"truncated", "offset 17", "component header in F"}},
        {"LengthPastTheEnd", "TPF0\x02" "TX\x01" "F\x01" "P\x0C\xE8\x03\x00\x00" "abc"s,
         {"truncated", "length of 1000", "offset 12", "F.P"}},
        {"HugeLengthPastTheEnd", "TPF0\x02" "TX\x01" "F\x01" "P\x0A\xFF\xFF\xFF\xFF\x00"s,
         {"truncated", "length of 4294967295", "F.P"}},
        {"UnknownTypeByte", "TPF0\x02" "TX\x01" "F\x04" "Left\x63\x00\x00"s,
         {"unknown value type 0x63", "offset 14", "F.Left"}},
        {"TypeByteJustPastTheTable", "TPF0\x02" "TX\x01" "F\x01" "P\x16\x00\x00"s,
         {"unknown value type 0x16", "offset 11", "F.P"}},
        {"ListEndWhereAValueBelongs", "TPF0\x02" "TX\x01" "F\x01" "P\x00\x00\x00"s,
         {"list end", "offset 11", "F.P"}},
        {"UnterminatedSet", "TPF0\x02" "TX\x01" "F\x01" "P\x0B\x06" "fsBold", {"truncated", "F.P"}},
        {"ChildPositionNotAnInteger", "TPF0\xF2\x06\x01" "x\x02" "TX\x01" "F\x00\x00"s,
         {"child position must be an integer", "offset 5"}},
        {"NestingTooDeep", "TPF0\x02" "TX\x01" "F\x01" "P" + Nested(100), {"deeper than 64"}},
    };
}

class DamagedStreams : public testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedStreams, RaiseReadErrorSayingWhatAndWhere) {
    const DamagedCase& c = GetParam();
    try {
        vcl::ReadFormStream(Bytes(c.bytes));
        FAIL() << "no exception for a damaged stream";
    } catch (const vcl::EReadError& error) {
        for (const char* part : c.messageParts) {
            EXPECT_NE(error.Message().find(part), std::string::npos)
                << "'" << part << "' missing from: " << error.Message();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FormStream, DamagedStreams, testing::ValuesIn(DamagedCases()),
                         [](const testing::TestParamInfo<DamagedCase>& param) { return param.param.name; });

// Every cut of a whole form stream, at every byte, is reported as truncated and read no further.
TEST(FormStream, EveryTruncationIsReported) {
    const std::vector<std::uint8_t> whole = vcl::WriteFormStream(vcl::ParseTextForm(
        "object Form1: TForm1\n"
        "  Left = 201\n"
        "  Caption = 'Form1'\n"
        "  Font.Style = []\n"
        "  object Memo1: TMemo\n"
        "    Lines.Strings = (\n"
        "      'Memo1')\n"
        "    Data = {0102}\n"
        "  end\n"
        "end\n"));
    ASSERT_NO_THROW(vcl::ReadFormStream(whole));
    for (std::size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE("cut after " + std::to_string(length) + " of " + std::to_string(whole.size()) + " bytes");
        // A copy of exactly that length, so that reading past it would be a real overrun.
        const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        try {
            vcl::ReadFormStream(cut);
            ADD_FAILURE() << "no exception";
        } catch (const vcl::EReadError& error) {
            EXPECT_NE(error.Message().find("truncated"), std::string::npos) << error.Message();
        }
    }
}

// --- text forms the parser refuses ---------------------------------------------------------

struct BadTextCase {
    const char* name;
    const char* text;
    const char* where;    // line and column
    const char* reason;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const BadTextCase& c, std::ostream* out) { *out << c.name; }

class BadTextForms : public testing::TestWithParam<BadTextCase> {};

TEST_P(BadTextForms, RaiseParserErrorWithLineAndColumn) {
    const BadTextCase& c = GetParam();
    try {
        vcl::ParseTextForm(c.text);
        FAIL() << "no exception";
    } catch (const vcl::EParserError& error) {
        EXPECT_NE(error.Message().find(c.where), std::string::npos) << error.Message();
        EXPECT_NE(error.Message().find(c.reason), std::string::npos) << error.Message();
    }
}

INSTANTIATE_TEST_SUITE_P(
    FormText, BadTextForms,
    testing::ValuesIn(std::vector<BadTextCase>{
        {"NoObjectKeyword", "thing A: TX\nend\n", "line 1, column 6", "expected 'object'"},
        {"MissingEnd", "object A: TX\n  Left = 1\n", "line 3, column 1", "expected a property"},
        {"MissingEquals", "object A: TX\n  Left 1\nend\n", "line 2, column 8", "expected '='"},
        {"UnterminatedString", "object A: TX\n  Caption = 'abc\nend\n", "line 2", "unterminated string"},
        {"IntegerTooLarge", "object A: TX\n  P = 9223372036854775808\nend\n", "line 2", "out of range"},
        {"FloatingPoint", "object A: TX\n  P = 1.5\nend\n", "line 2", "floating-point"},
        {"Collection", "object A: TX\n  P = <>\nend\n", "line 2", "collections"},
        {"OddBinaryDigits", "object A: TX\n  P = {ABC}\nend\n", "line 2", "even number"},
        {"UnterminatedList", "object A: TX\n  P = ('a'\n", "line 3", "unterminated list"},
        {"PropertyAfterChild", "object A: TX\n  object B: TY\n  end\n  Left = 1\nend\n", "line 4",
         "properties come first"},
        {"TextAfterEnd", "object A: TX\nend\nend\n", "line 3, column 1", "after the final 'end'"},
        {"CodeOutOfRange", "object A: TX\n  P = #70000\nend\n", "line 2", "character code out of range"},
    }),
    [](const testing::TestParamInfo<BadTextCase>& param) { return param.param.name; });

}  // namespace
