// The form description formats: the text parser, the binary writer and the binary reader,
// checked against the stream layout (type bytes and little-endian payloads) and against
// damaged streams.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/exception.h"
#include "vcl/form_extended.h"
#include "vcl/form_stream_reader.h"
#include "vcl/form_stream_writer.h"
#include "vcl/form_text_parser.h"

namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;
using vcl::CollectionItem;
using vcl::Extended;
using vcl::FormValue;

// Turns each char into its byte value: '\xF5' becomes 0xF5 even where char is signed. The view
// carries the length, so zero bytes survive as long as the caller passes a literal with the sv or
// s suffix; a view made from a plain literal ends at its first zero.
std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// A stream holding one component "A" of class "TX" with the single property "P".
std::vector<std::uint8_t> OnePropertyStream(std::string_view valueBytes) {
    // The pieces are separate literals because a hex escape takes in all hex digits that follow:
    // "\x01A" would be the one byte 0x1A. The finished prefix is 4 + 3 + 2 + 2 = 11 bytes long, so
    // the type byte of the value stands at offset 11.
    std::string stream =
        "TPF0"
        "\x02"
        "TX"
        "\x01"
        "A"
        "\x01"
        "P";
    // Appends by the view's length, so payloads that contain zero bytes go in whole.
    stream.append(valueBytes);
    stream.append("\0\0"sv);  // end of the property list, end of the child list
    return Bytes(stream);
}

std::string OnePropertyText(std::string_view valueText) {
    // The text counterpart of OnePropertyStream, with the same class, name and property, so that
    // converting one must give the other byte for byte. The value may itself run over several
    // lines, as the lists and collections do.
    return "object A: TX\n  P = " + std::string(valueText) + "\nend\n";
}

// Builds the expected collection value by setting the kind and the items and leaving the remaining
// fields at their defaults. An item is an optional index followed by its properties; std::nullopt
// stands for an item written without [index].
FormValue Collection(std::vector<CollectionItem> items) {
    FormValue v;
    v.kind = FormValue::Kind::Collection;
    v.collection = std::move(items);
    return v;
}

// One row feeds three tests: text to bytes, text to value, and bytes to value. A new kind of value
// therefore needs all four fields filled in consistently.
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
// 10 Binary, 13 Nil, 5 Extended, 14 Collection; integers take the smallest type that holds them.
// An Extended payload is the 64-bit significand, then sign and biased exponent (see the decimal
// table below for where those come from); each collection item is [index] List, properties, 0.
// clang-format off
std::vector<ValueCase> ValueCases() {
    // 300 characters are more than the one length byte of a String can count, which forces an
    // LString. Its 32-bit length is 0x0000012C, stored as 2C 01 00 00.
    const std::string longText(300, 'x');
    // Rows whose bytes contain a zero need the s suffix; without it the std::string would end
    // there, and "\x02\x00" would hold one byte instead of two. Examples: -11 fits in Int8 and is
    // stored as 256 - 11 = 0xF5; 128 does not fit and becomes the Int16 80 00. The length of a
    // WString counts characters, not bytes, so 'A'#8364 has length 2 and four bytes of text, 41 00
    // AC 20.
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
        {"RealHalf", "0.5", "\x05\x00\x00\x00\x00\x00\x00\x00\x80\xFE\x3F"s,
         FormValue::Real(Extended{0x8000000000000000, 0x3FFE})},
        {"RealIntegralWithFraction", "1000.000000000000000000",
         "\x05\x00\x00\x00\x00\x00\x00\x00\xFA\x08\x40"s, FormValue::Real(Extended{0xFA00000000000000, 0x4008})},
        {"RealExponentOnly", "1E15", "\x05\x00\x00\x00\xA0\x31\xA9\x5F\xE3\x30\x40"s,
         FormValue::Real(Extended{0xE35FA931A0000000, 0x4030})},
        {"RealNegativeWithNegativeExponent", "-1.5E-3", "\x05\xD9\xCE\xF7\x53\xE3\xA5\x9B\xC4\xF5\xBF",
         FormValue::Real(Extended{0xC49BA5E353F7CED9, 0xBFF5})},
        {"RealInAList", "(0.5 -2.25)",
         "\x01\x05\x00\x00\x00\x00\x00\x00\x00\x80\xFE\x3F\x05\x00\x00\x00\x00\x00\x00\x00\x90\x00\xC0\x00"s,
         FormValue::List({FormValue::Real(Extended{0x8000000000000000, 0x3FFE}),
                          FormValue::Real(Extended{0x9000000000000000, 0xC000})})},
        {"CollectionEmpty", "<>", "\x0E\x00"s, Collection({})},
        {"CollectionOneItem", "<\n    item\n      Width = 50\n    end>",
         "\x0E\x01\x05" "Width" "\x02\x32\x00\x00"s, Collection({{std::nullopt, {{"Width", FormValue::Integer(50)}}}})},
        // "Text" is four characters: without the List byte its length would read as an Int32 index.
        {"CollectionItemWithShortFirstName", "< item Text = 'a' Tag = 2 end >",
         "\x0E\x01\x04" "Text" "\x06\x01" "a" "\x03" "Tag" "\x02\x02\x00\x00"s,
         Collection({{std::nullopt, {{"Text", FormValue::String("a")}, {"Tag", FormValue::Integer(2)}}}})},
        {"CollectionIndexedItems", "<\n    item [0]\n    end\n    item [200]\n      Tag = 1\n    end>",
         "\x0E\x02\x00\x01\x00\x03\xC8\x00\x01\x03" "Tag" "\x02\x01\x00\x00"s,
         Collection({{0, {}}, {200, {{"Tag", FormValue::Integer(1)}}}})},
        {"CollectionItemIndexAtTheLimits", "< item [-2147483648] end item [2147483647] end >",
         "\x0E\x04\x00\x00\x00\x80\x01\x00\x04\xFF\xFF\xFF\x7F\x01\x00\x00"s,
         Collection({{-2147483647LL - 1, {}}, {2147483647, {}}})},
        {"CollectionNested", "< item Sub = < item end > Caption = 'x' end >",
         "\x0E\x01\x03" "Sub" "\x0E\x01\x00\x00\x07" "Caption" "\x06\x01" "x" "\x00\x00"s,
         Collection({{std::nullopt, {{"Sub", Collection({{std::nullopt, {}}})}, {"Caption", FormValue::String("x")}}}})},
    };
}
// clang-format on

class ValueKinds : public testing::TestWithParam<ValueCase> {};

// Compares the complete stream, so the header and the two closing zero bytes are checked along
// with the value.
TEST_P(ValueKinds, TextConvertsToTheStreamBytes) {
    const ValueCase& c = GetParam();
    EXPECT_EQ(vcl::WriteFormStream(vcl::ParseTextForm(OnePropertyText(c.text))),
              OnePropertyStream(c.bytes));
}

// Looks at the parsed tree without the writer. When the byte test fails for a row and this one
// passes, the fault lies in writing, not in parsing.
TEST_P(ValueKinds, TextParsesToTheValue) {
    const ValueCase& c = GetParam();
    const vcl::FormObject root = vcl::ParseTextForm(OnePropertyText(c.text));
    // Must be an ASSERT, since the next lines index the first property.
    ASSERT_EQ(root.properties.size(), 1u);
    EXPECT_EQ(root.properties[0].name, "P");
    EXPECT_EQ(root.properties[0].value, c.value);
}

// Reads the hand-written bytes of the table rather than the output of the writer, so a mistake
// that reader and writer have in common cannot cancel itself out.
TEST_P(ValueKinds, StreamBytesReadBackAsTheValue) {
    const ValueCase& c = GetParam();
    const vcl::FormObject root = vcl::ReadFormStream(OnePropertyStream(c.bytes));
    EXPECT_EQ(root.className, "TX");
    EXPECT_EQ(root.name, "A");
    ASSERT_EQ(root.properties.size(), 1u);
    EXPECT_EQ(root.properties[0].name, "P");
    EXPECT_EQ(root.properties[0].value, c.value);
    // The last byte of the stream ends the child list. No children here shows that the reader
    // consumed exactly the value and did not take part of it, or of the end marks, for a
    // component.
    EXPECT_TRUE(root.children.empty());
}

INSTANTIATE_TEST_SUITE_P(FormStream, ValueKinds, testing::ValuesIn(ValueCases()),
                         [](const testing::TestParamInfo<ValueCase>& param) {
                             // The test framework accepts only letters, digits and underscores in
                             // these names and wants them unique within the suite, so the row
                             // names have to keep to that.
                             return param.param.name;
                         });

// Values the text form has no way to write, but that a stream may hold: the reader knows them.
struct StreamOnlyCase {
    // Has no text field, because these rows are only read; there is no writing direction to
    // compare with.
    const char* name;
    std::string bytes;
    FormValue value;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const StreamOnlyCase& c, std::ostream* out) { *out << c.name; }

// Expected value given as a double. It must compare equal to what the reader makes of any of the
// stream's floating-point types, whatever width they were stored in.
FormValue Real(double value) { return FormValue::Real(value); }

class StreamOnlyValues : public testing::TestWithParam<StreamOnlyCase> {};

TEST_P(StreamOnlyValues, ReadAsTheirValue) {
    const vcl::FormObject root = vcl::ReadFormStream(OnePropertyStream(GetParam().bytes));
    ASSERT_EQ(root.properties.size(), 1u);
    EXPECT_EQ(root.properties[0].value, GetParam().value);
}

// The first rows store 1.5 in four ways that must read back equal: as an extended, as the single
// 0x3FC00000, as the double 0x3FF8000000000000, and as a currency, a 64-bit integer counting
// ten-thousandths. 0x3A98 is 15000, hence 1.5; 0x1D4C is 7500, hence 0.75.
INSTANTIATE_TEST_SUITE_P(
    FormStream, StreamOnlyValues,
    testing::ValuesIn(std::vector<StreamOnlyCase>{
        // 1.5 as x87 extended: mantissa 0xC000000000000000, exponent 16383.
        {"Extended", "\x05\x00\x00\x00\x00\x00\x00\x00\xC0\xFF\x3F"s, Real(1.5)},
        {"Single", "\x0F\x00\x00\xC0\x3F"s, Real(1.5)},
        {"Double", "\x15\x00\x00\x00\x00\x00\x00\xF8\x3F"s, Real(1.5)},
        {"Currency", "\x10\x98\x3A\x00\x00\x00\x00\x00\x00"s, Real(1.5)},  // 15000 / 10000
        {"Utf8String",
         "\x14\x02\x00\x00\x00"
         "ab"s,
         FormValue::String("ab")},
        // 0.75 as the nearest extended value of the decimal 0.75.
        {"CurrencyFraction", "\x10\x4C\x1D\x00\x00\x00\x00\x00\x00"s,
         FormValue::Real(Extended{0xC000000000000000, 0x3FFE})},  // 7500 / 10000
    }),
    [](const testing::TestParamInfo<StreamOnlyCase>& param) { return param.param.name; });

// --- the 10-byte extended value ----------------------------------------------------------

struct DecimalCase {
    const char* name;
    std::string text;
    std::uint64_t significand;
    // Bit 15 is the sign and the low 15 bits are the biased exponent, so -2.25 has 0xC000: the
    // sign bit plus 0x4000, the field for 2^1.
    std::uint16_t signAndExponent;
    // What the extended value becomes when narrowed to a double. Outside the range of a double
    // this is infinity or zero, as in the rows Largest and Subnormal, although the extended value
    // itself is finite and not zero.
    double nearestDouble;
};

// Names the case in test listings.
void PrintTo(const DecimalCase& c, std::ostream* out) { *out << c.name; }

// The expected encodings were worked out with exact rational arithmetic, not with this code:
// for a value v with 2^E <= |v| < 2^(E+1), significand = v * 2^(63 - E) rounded to the nearest
// integer (ties to even), exponent field = E + 16383, bit 15 the sign. Below 2^-16382 the scale
// stays at 2^-16445 and the exponent field is 0.
class DecimalToExtended : public testing::TestWithParam<DecimalCase> {};

TEST_P(DecimalToExtended, IsTheNearestExtendedValue) {
    const DecimalCase& c = GetParam();
    const std::optional<Extended> value = vcl::ExtendedFromDecimal(c.text);
    // The optional is dereferenced from here on, so a refused decimal has to end the test at this
    // point.
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->significand, c.significand) << std::hex << value->significand;
    EXPECT_EQ(value->signAndExponent, c.signAndExponent) << std::hex << value->signAndExponent;
    // An exact comparison, without tolerance. It treats -0.0 and 0.0 as equal, so for the row
    // NegativeZero the sign is checked by the line above, not by this one.
    EXPECT_EQ(vcl::ExtendedToDouble(*value), c.nearestDouble);
}

// Thousand as a worked row: 2^9 <= 1000 < 2^10, so the exponent field is 9 + 16383 = 16392 =
// 0x4008, and the significand is 1000 * 2^54 = 0xFA00000000000000. For 0.1 the power is 2^-4,
// which gives 16379 = 0x3FFB. Trailing zeros in the decimal must not change the result, as the row
// with eighteen of them shows.
INSTANTIATE_TEST_SUITE_P(
    FormStream, DecimalToExtended,
    testing::ValuesIn(std::vector<DecimalCase>{
        {"Half", "0.5", 0x8000000000000000, 0x3FFE, 0.5},
        {"One", "1", 0x8000000000000000, 0x3FFF, 1.0},
        {"Thousand", "1000", 0xFA00000000000000, 0x4008, 1000.0},
        {"ThousandWithEighteenZeros", "1000.000000000000000000", 0xFA00000000000000, 0x4008,
         1000.0},
        {"TenToTheFifteen", "1E15", 0xE35FA931A0000000, 0x4030, 1e15},
        {"ExponentWithPlusSign", "2.5e+2", 0xFA00000000000000, 0x4006, 250.0},
        {"NegativeQuarterAndTwo", "-2.25", 0x9000000000000000, 0xC000, -2.25},
        {"NegativeSmall", "-1.5E-3", 0xC49BA5E353F7CED9, 0xBFF5, -1.5e-3},
        // 0.1 = 0xCCCC...CCCC.CCC... * 2^-67: rounded up. Through a double it would end in ...D000.
        {"OneTenthRoundsUp", "0.1", 0xCCCCCCCCCCCCCCCD, 0x3FFB, 0.1},
        {"OneThirdRoundsUp", "0.3333333333333333333333333333", 0xAAAAAAAAAAAAAAAB, 0x3FFD,
         1.0 / 3.0},
        {"PointWithoutFraction", "1.", 0x8000000000000000, 0x3FFF, 1.0},
        {"FractionWithoutInteger", ".25", 0x8000000000000000, 0x3FFD, 0.25},
        {"Zero", "0.0", 0, 0x0000, 0.0},
        {"NegativeZero", "-0.0", 0, 0x8000, -0.0},
        // 2^64 + 1 lies halfway between 2^64 and 2^64 + 2: to the even significand 2^63.
        {"TieToEvenDown", "18446744073709551617", 0x8000000000000000, 0x403F,
         18446744073709551616.0},
        // 2^64 + 3 lies halfway between 2^64 + 2 (odd significand) and 2^64 + 4 (even).
        {"TieToEvenUp", "18446744073709551619", 0x8000000000000002, 0x403F, 18446744073709551616.0},
        // 2^64 - 0.5: halfway between 2^64 - 1 (odd, all ones) and 2^64, which carries.
        {"RoundingCarriesIntoTheExponent", "18446744073709551615.5", 0x8000000000000000, 0x403F,
         18446744073709551616.0},
        // Just above the first tie, far past the 800 digits taken exactly: the last one still
        // counts.
        {"DigitsBeyondTheExactOnesBreakATie",
         "18446744073709551617." + std::string(1000, '0') + "1", 0x8000000000000001, 0x403F,
         18446744073709551616.0},
        {"Largest", "1.18973149535723176502E4932", 0xFFFFFFFFFFFFFFFF, 0x7FFE,
         std::numeric_limits<double>::infinity()},
        {"SmallestSubnormal", "3.6E-4951", 0x0000000000000001, 0x0000, 0.0},
        {"Subnormal", "1E-4940", 0x0000000663278E62, 0x0000, 0.0},
    }),
    [](const testing::TestParamInfo<DecimalCase>& param) { return param.param.name; });

struct RefusedDecimalCase {
    const char* name;
    const char* text;
    // Not compared with anything: it is printed when the decimal is wrongly accepted.
    const char* reason;
};

// Names the case in test listings.
void PrintTo(const RefusedDecimalCase& c, std::ostream* out) { *out << c.name; }

class RefusedDecimals : public testing::TestWithParam<RefusedDecimalCase> {};

// Text that is no number and a number that cannot be represented give the same empty result. A
// value that is not zero but would round to zero counts as refused, while "0.0" in the table above
// is accepted as zero.
TEST_P(RefusedDecimals, HaveNoExtendedValue) {
    EXPECT_FALSE(vcl::ExtendedFromDecimal(GetParam().text).has_value()) << GetParam().reason;
}

// The range rows sit close to the limits. The smallest value is 2^-16445, about 3.645E-4951, so
// 1.8E-4951 lies just under half of it and rounds to zero, while 3.6E-4951 in the table above
// rounds to it. At the upper end, the decimal ending in 508 is refused and the one ending in 502
// is still the largest value.
INSTANTIATE_TEST_SUITE_P(
    FormStream, RefusedDecimals,
    testing::ValuesIn(std::vector<RefusedDecimalCase>{
        {"JustAboveTheLargest", "1.18973149535723176508E4932", "rounds past the largest value"},
        {"FarTooLarge", "1E5000", "beyond the largest value"},
        {"HugeExponent", "1E99999999999999999999", "an exponent that does not fit an integer"},
        {"BelowHalfTheSmallest", "1.8E-4951", "rounds to zero"},
        {"FarTooSmall", "1E-5000", "rounds to zero"},
        {"Empty", "", "no digits"},
        {"PointOnly", ".", "no digits"},
        {"ExponentWithoutDigits", "1E", "an exponent needs digits"},
        {"TrailingText", "1.5x", "not part of a number"},
        {"TwoPoints", "1.2.3", "not part of a number"},
    }),
    [](const testing::TestParamInfo<RefusedDecimalCase>& param) { return param.param.name; });

struct DoubleCase {
    const char* name;
    // Both the input and the expected result of converting back, since no double loses anything on
    // the way through the wider format.
    double value;
    std::uint64_t significand;
    std::uint16_t signAndExponent;
};

// Names the case in test listings.
void PrintTo(const DoubleCase& c, std::ostream* out) { *out << c.name; }

// A double's 53 significant bits move to the top of the 64; its exponent is rebiased from 1023
// to 16383. Its subnormals are normal extended values.
class DoubleToExtended : public testing::TestWithParam<DoubleCase> {};

TEST_P(DoubleToExtended, IsExactAndConvertsBack) {
    const DoubleCase& c = GetParam();
    const Extended value = vcl::ExtendedFromDouble(c.value);
    EXPECT_EQ(value.significand, c.significand) << std::hex << value.significand;
    EXPECT_EQ(value.signAndExponent, c.signAndExponent) << std::hex << value.signAndExponent;
    EXPECT_EQ(vcl::ExtendedToDouble(value), c.value);
    // -0.0 == 0.0 holds, so the comparison above would let a lost sign pass; the sign bit is
    // compared separately.
    EXPECT_EQ(std::signbit(vcl::ExtendedToDouble(value)), std::signbit(c.value));
}

// The largest double has 53 one bits, which at the top of 64 leave 11 zero bits:
// 0xFFFFFFFFFFFFF800. Its exponent field is 1023 + 16383 = 17406 = 0x43FE. Infinity has the
// highest exponent field, 0x7FFF, with just the top bit of the significand set; the sign bit turns
// that into 0xFFFF.
INSTANTIATE_TEST_SUITE_P(
    FormStream, DoubleToExtended,
    testing::ValuesIn(std::vector<DoubleCase>{
        {"OneAndAHalf", 1.5, 0xC000000000000000, 0x3FFF},
        {"NegativeQuarterAndTwo", -2.25, 0x9000000000000000, 0xC000},
        {"Zero", 0.0, 0, 0x0000},
        {"NegativeZero", -0.0, 0, 0x8000},
        // 2^-1074 = 2^(15309 - 16383).
        {"SmallestSubnormalDouble", std::numeric_limits<double>::denorm_min(), 0x8000000000000000,
         0x3BCD},
        // (2 - 2^-52) * 2^1023.
        {"LargestDouble", std::numeric_limits<double>::max(), 0xFFFFFFFFFFFFF800, 0x43FE},
        {"NegativeInfinity", -std::numeric_limits<double>::infinity(), 0x8000000000000000, 0xFFFF},
    }),
    [](const testing::TestParamInfo<DoubleCase>& param) { return param.param.name; });

TEST(FormStream, ExtendedNaNReadsAsNaNAndEqualsItself) {
    // The highest exponent field with a second significand bit set is a NaN; with the top bit
    // alone it would be infinity.
    const FormValue value = FormValue::Real(Extended{0xC000000000000000, 0x7FFF});
    EXPECT_TRUE(std::isnan(value.real));
    // A NaN is unequal to itself as a double, so this equality cannot rest on the real field
    // alone. Without it, a tree that holds a NaN would never compare equal to its own copy.
    EXPECT_EQ(value, FormValue::Real(Extended{0xC000000000000000, 0x7FFF}));
    // NaN and infinity share the exponent field 0x7FFF, so this passes only if the significand
    // counts in the comparison as well.
    EXPECT_NE(value, FormValue::Real(std::numeric_limits<double>::infinity()));
}

TEST(FormStream, ComponentHeaderFlagsRoundTrip) {
    // One component for each flag: an inherited root, a child with a position and an inline child.
    // In the bytes below, F2 is followed by the position as an ordinary value, 02 03 for the Int8
    // 3, and only then by the length of the class name. The zero after "Base" ends its empty
    // property list, each child closes its own two lists, and the very last zero ends the child
    // list of Base.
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
        "\xF1\x02"
        "TX"
        "\x04"
        "Base"
        "\x00"
        "\xF2\x02\x03\x02"
        "TY"
        "\x03"
        "Kid"
        "\x00\x00"
        "\xF4\x02"
        "TZ"
        "\x04"
        "Part"
        "\x00\x00"
        "\x00"sv);
    const vcl::FormObject parsed = vcl::ParseTextForm(text);
    // Writing and reading are both checked against the same hand-written bytes, so an error made
    // alike on both sides still shows.
    EXPECT_EQ(vcl::WriteFormStream(parsed), expected);
    const vcl::FormObject read = vcl::ReadFormStream(expected);
    // Compares whole trees, so flags, positions, names and nesting have to survive together; the
    // checks below then name the fields that matter here.
    EXPECT_EQ(read, parsed);
    ASSERT_EQ(read.children.size(), 2u);
    EXPECT_EQ(read.flags, vcl::FlagInherited);
    EXPECT_EQ(read.children[0].childPosition, 3);
    EXPECT_EQ(read.children[1].flags, vcl::FlagInline);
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
    // Passes through parser, writer and reader in one go; what is checked is the shape of the tree
    // and not its bytes.
    const vcl::FormObject read =
        vcl::ReadFormStream(vcl::WriteFormStream(vcl::ParseTextForm(text)));
    // Two children and not three: Inner has to stay inside A, which the next size check confirms
    // from the other side.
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

// A run of List type bytes, each opening a list inside the previous one. No list end is needed,
// because the reader has to give up at its depth limit before it gets to the end of the run.
std::string Nested(int depth) { return std::string(static_cast<std::size_t>(depth), '\x01'); }

// clang-format off
std::vector<DamagedCase> DamagedCases() {
    // Offsets count from the first signature byte. In TruncatedInsideStringValue the signature
    // takes 4 bytes, the class name 3, the component name 2 and the property name 8, so the type
    // byte is at 17, the length 5 at 18 and the text at 19, where two bytes are left. Changing a
    // name in a row moves its offset. Literals are split after hex escapes so that a following
    // letter such as F is not taken in as another hex digit.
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
        {"UnknownComponentFlags", "TPF0\xF8\x02" "TX\x01" "F\x00\x00"s,
         {"unknown component flags", "0xF8", "offset 4"}},
        {"CollectionItemWithoutList", "TPF0\x02" "TX\x01" "F\x01" "P\x0E\x05" "Width\x02\x01\x00\x00\x00\x00"s,
         {"collection item must begin with a list", "found 0x05", "offset 12", "F.P"}},
        // Without the List byte a first property name of four characters reads as an Int32 index.
        {"CollectionItemWithoutListAfterAFourCharacterName",
         "TPF0\x02" "TX\x01" "F\x01" "P\x0E\x04" "Text\x06\x01" "a\x00\x00\x00\x00"s,
         {"collection item must begin with a list", "found 0x06", "offset 17"}},
        {"TruncatedInsideExtended", "TPF0\x02" "TX\x01" "F\x01" "P\x05\x00\x00\x00\x00\x00\x00\x00\x80\xFF"s,
         {"truncated", "10 byte(s) needed, 9 left", "F.P"}},
    };
}
// clang-format on

class DamagedStreams : public testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedStreams, RaiseReadErrorSayingWhatAndWhere) {
    const DamagedCase& c = GetParam();
    try {
        // The result is dropped on purpose: the exception is what is tested. One of another type,
        // for example from an oversized allocation, would not be caught below and would fail the
        // test.
        vcl::ReadFormStream(Bytes(c.bytes));
        FAIL() << "no exception for a damaged stream";
    } catch (const vcl::EReadError& error) {
        // Checks fragments instead of the full message, so the wording around them may change
        // while the reason, the offset and the place must stay.
        for (const char* part : c.messageParts) {
            EXPECT_NE(error.Message().find(part), std::string::npos)
                << "'" << part << "' missing from: " << error.Message();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FormStream, DamagedStreams, testing::ValuesIn(DamagedCases()),
                         [](const testing::TestParamInfo<DamagedCase>& param) {
                             return param.param.name;
                         });

// Every cut of a whole form stream, at every byte, is reported as truncated and read no further.
TEST(FormStream, EveryTruncationIsReported) {
    // Mixes kinds of values so that the cuts fall into different reading code: an Int16, an
    // extended, a collection with an indexed item, strings, an empty set, a nested component, a
    // list and binary data.
    const std::vector<std::uint8_t> whole =
        vcl::WriteFormStream(vcl::ParseTextForm("object Form1: TForm1\n"
                                                "  Left = 201\n"
                                                "  Scale = 0.5\n"
                                                "  Panels = <\n"
                                                "    item [1]\n"
                                                "      Text = 'a'\n"
                                                "    end>\n"
                                                "  Caption = 'Form1'\n"
                                                "  Font.Style = []\n"
                                                "  object Memo1: TMemo\n"
                                                "    Lines.Strings = (\n"
                                                "      'Memo1')\n"
                                                "    Data = {0102}\n"
                                                "  end\n"
                                                "end\n"));
    // The uncut stream has to be readable; otherwise the errors caught in the loop could have a
    // cause other than the cut.
    ASSERT_NO_THROW(vcl::ReadFormStream(whole));
    // Begins with an empty stream and stops one short of the full size, because the full stream is
    // the one length that must not raise an error.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        // Adds the length of the cut to any failure reported in this round; without it the many
        // rounds could not be told apart.
        SCOPED_TRACE("cut after " + std::to_string(length) + " of " + std::to_string(whole.size()) +
                     " bytes");
        // A copy of exactly that length, so that reading past it would be a real overrun.
        const std::vector<std::uint8_t> cut(whole.begin(),
                                            whole.begin() + static_cast<std::ptrdiff_t>(length));
        try {
            vcl::ReadFormStream(cut);
            // Records the failure without leaving the test, unlike FAIL, so the remaining cuts are
            // still tried.
            ADD_FAILURE() << "no exception";
        } catch (const vcl::EReadError& error) {
            EXPECT_NE(error.Message().find("truncated"), std::string::npos) << error.Message();
        }
    }
}

// --- what the stream can hold: accepted text reads back, the rest is refused in the text -----

// `levels` components, each inside the one before; the innermost gets `header` after its class
// and `body` as its lines.
std::string NestedObjects(int levels, std::string_view header = "", std::string_view body = "") {
    // The columns expected in the table of limits follow from this layout: level n stands on line
    // n, indented by 2 * (n - 1) spaces. The keyword of level 65 thus begins in column 129. A
    // change to the indentation or to the names shifts those numbers.
    std::string text;
    for (int level = 1; level <= levels; ++level) {
        text.append(static_cast<std::size_t>(2 * (level - 1)), ' ');
        text += "object C" + std::to_string(level) + ": TX";
        // With 64 levels the line has 126 spaces and the 14 characters of "object C64: TX", so the
        // bracket of the header " [1]" stands in column 142.
        if (level == levels) text.append(header);
        text += '\n';
    }
    // An empty body adds no line at all. Otherwise it stands on line levels + 1, indented as a
    // property of the innermost component: for 64 levels, "Tag = 1" has its value in column 135.
    if (!body.empty()) {
        text.append(static_cast<std::size_t>(2 * levels), ' ');
        text.append(body);
        text += '\n';
    }
    // Runs from the inside out and gives each "end" the indentation of its own keyword, so the
    // text is well formed and its depth is the one thing that can be refused.
    for (int level = levels; level >= 1; --level) {
        text.append(static_cast<std::size_t>(2 * (level - 1)), ' ');
        text += "end\n";
    }
    return text;
}

// A std::string of this length, so that a table row can join it to literals with + and state the
// length as a number.
std::string Repeated(char c, std::size_t count) { return std::string(count, c); }

struct LimitCase {
    const char* name;
    std::string text;
    const char* where;   // nullptr: accepted; else what the message begins with
    const char* reason;  // why it is refused (a part of the message), or why it fits
};

// Names the case in test listings instead of dumping its text.
void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.name; }

// Parsing `text` is refused at `where` ("line L, column C:") with a message that holds `reason`.
void ExpectParserError(const std::string& text, const char* where, const std::string& reason) {
    try {
        // A helper that returns void, as FAIL requires. FAIL leaves this helper and not the test
        // that called it, so a caller must not build on its success in later lines.
        vcl::ParseTextForm(text);
        FAIL() << "no exception";
    } catch (const vcl::EParserError& error) {
        // Tests the beginning only. A row may give just the line, or the column as well; ending it
        // with the colon pins the column exactly.
        EXPECT_TRUE(error.Message().starts_with(where)) << error.Message();
        EXPECT_NE(error.Message().find(reason), std::string::npos) << error.Message();
    }
}

class StreamLimits : public testing::TestWithParam<LimitCase> {};

// The converter once wrote streams that its reader refused: a class name of 240 to 255
// characters (its length byte read back as a prefix byte) and a child position at level 64.
TEST_P(StreamLimits, AcceptedTextReadsBackAndTheRestIsRefusedWhereItStands) {
    const LimitCase& c = GetParam();
    // A null position marks text that has to be accepted. This branch must return before the
    // refusal check, which takes the position as a string and cannot be given null.
    if (c.where == nullptr) {
        const vcl::FormObject parsed = vcl::ParseTextForm(c.text);
        const std::vector<std::uint8_t> stream = vcl::WriteFormStream(parsed);
        // Compares the tree read back with the one parsed, so text that is accepted but changed by
        // the stream fails too. The reason is printed then, to say why the case ought to fit.
        EXPECT_EQ(vcl::ReadFormStream(stream), parsed) << c.reason;
        return;
    }
    ExpectParserError(c.text, c.where, c.reason);
}

// The class name limit comes from the prefix bytes: a length of 239 is 0xEF, while 240 would be
// 0xF0 and read as a prefix. Other names may use the full length byte, up to 255, and a dotted
// name counts as a whole: "Font." and 251 letters make 256. For depth, a component at level n has
// its properties at n + 1 and the items of their lists at n + 2. A collection item takes no level
// itself, but its index and its properties lie one below the collection.
INSTANTIATE_TEST_SUITE_P(
    FormText, StreamLimits,
    testing::ValuesIn(std::vector<LimitCase>{
        {"ClassNameOf239", "object A: T" + Repeated('x', 238) + "\nend\n", nullptr,
         "length byte 0xEF"},
        {"ClassNameOf240", "object A: T" + Repeated('x', 239) + "\nend\n",
         "line 1, column 11:", "a class name of 240 characters; a class name holds at most 239"},
        {"ClassNameOf255", "object A: T" + Repeated('x', 254) + "\nend\n",
         "line 1, column 11:", "a class name of 255 characters"},
        {"UnnamedClassNameOf240", "object T" + Repeated('x', 239) + "\nend\n",
         "line 1, column 8:", "a class name of 240 characters"},
        {"ComponentNameOf255", "object " + Repeated('n', 255) + ": TX\nend\n", nullptr,
         "a short string"},
        {"ComponentNameOf256", "object " + Repeated('n', 256) + ": TX\nend\n",
         "line 1, column 8:", "a component name of 256 characters; a name holds at most 255"},
        {"PropertyNameOf255", "object A: TX\n  " + Repeated('p', 255) + " = 1\nend\n", nullptr,
         "a short string"},
        {"DottedPropertyNameOf256", "object A: TX\n  Font." + Repeated('p', 251) + " = 1\nend\n",
         "line 2, column 3:", "a property name of 256 characters"},
        {"IdentifierOf255", "object A: TX\n  P = " + Repeated('i', 255) + "\nend\n", nullptr,
         "a short string"},
        {"IdentifierOf256", "object A: TX\n  P = " + Repeated('i', 256) + "\nend\n",
         "line 2, column 7:", "an identifier of 256 characters"},
        {"SetMemberOf256", "object A: TX\n  P = [a, " + Repeated('m', 256) + "]\nend\n",
         "line 2, column 11:", "a set member of 256 characters"},
        {"CollectionItemPropertyNameOf256",
         "object A: TX\n  P = < item " + Repeated('p', 256) + " = 1 end >\nend\n",
         "line 2, column 14:", "a property name of 256 characters"},
        {"SixtyFourComponents", NestedObjects(64), nullptr, "the deepest level"},
        {"SixtyFiveComponents", NestedObjects(65),
         "line 65, column 129:", "nesting deeper than 64 levels"},
        {"ChildPositionAtLevel63", NestedObjects(63, " [1]"), nullptr, "the position at level 64"},
        {"ChildPositionAtLevel64", NestedObjects(64, " [1]"),
         "line 64, column 142:", "nesting deeper than 64 levels"},
        {"PropertyAtLevel64", NestedObjects(63, "", "Tag = 1"), nullptr, "the value at level 64"},
        {"PropertyAtLevel65", NestedObjects(64, "", "Tag = 1"),
         "line 65, column 135:", "nesting deeper than 64 levels"},
        {"ListItemAtLevel65", NestedObjects(63, "", "Items = (1)"),
         "line 64, column 136:", "nesting deeper than 64 levels"},
        {"EmptyCollectionAtLevel64", NestedObjects(63, "", "Panels = <>"), nullptr,
         "the collection at 64"},
        {"EmptyItemAtLevel64", NestedObjects(63, "", "Panels = < item end >"), nullptr,
         "an item is no value"},
        {"ItemIndexAtLevel65", NestedObjects(63, "", "Panels = < item [0] end >"),
         "line 64, column 143:", "nesting deeper than 64 levels"},
        {"ItemPropertyAtLevel65", NestedObjects(63, "", "Panels = < item Width = 1 end >"),
         "line 64, column 151:", "nesting deeper than 64 levels"},
    }),
    [](const testing::TestParamInfo<LimitCase>& param) { return param.param.name; });

// Trees built in code, not parsed: the writer refuses what the reader would not read back.
struct WriterRefusalCase {
    const char* name;
    // A function and not a finished tree, so the tree is built when its test runs and not when the
    // table is set up at program start.
    std::function<vcl::FormObject()> build;
    const char* reason;
};

// Names the case in test listings.
void PrintTo(const WriterRefusalCase& c, std::ostream* out) { *out << c.name; }

// A component that the writer accepts as long as the arguments are valid; a case then changes the
// one thing that must be refused. The default class name keeps rows that are not about class names
// short.
vcl::FormObject Component(std::string name, std::string className = "TX") {
    vcl::FormObject object;
    object.name = std::move(name);
    object.className = std::move(className);
    return object;
}

// `levels` components in a chain; `innermost` changes the last one.
vcl::FormObject Chain(int levels, const std::function<void(vcl::FormObject&)>& innermost = {}) {
    // Works from the innermost component outwards, since the level number is part of the name.
    // Chain(3) starts with C3, wraps it in C2 and then in C1, and returns C1. For one level the
    // loop does not run and C1 comes back as it is.
    vcl::FormObject object = Component("C" + std::to_string(levels));
    // Calling an empty std::function would throw, hence the test. The change has to be made here,
    // before the component is moved into its parent.
    if (innermost) innermost(object);
    for (int level = levels - 1; level >= 1; --level) {
        vcl::FormObject outer = Component("C" + std::to_string(level));
        outer.children.push_back(std::move(object));
        // The child was moved out of object in the line before, so object may now take over the
        // new outer component and be wrapped in the next round.
        object = std::move(outer);
    }
    return object;
}

class WriterRefusals : public testing::TestWithParam<WriterRefusalCase> {};

TEST_P(WriterRefusals, RaiseReadErrorSayingWhat) {
    const WriterRefusalCase& c = GetParam();
    try {
        // The tree is built inside the try block, but building it raises no EReadError of its own
        // here; the message checked below has to come from the writer.
        vcl::WriteFormStream(c.build());
        FAIL() << "no exception";
    } catch (const vcl::EReadError& error) {
        EXPECT_NE(error.Message().find(c.reason), std::string::npos) << error.Message();
    }
}

// The messages name the place by component and property, as in C63.P, because a tree built in code
// has no line or column. The depth rows repeat limits that the parser enforces on text, so both
// ways into the stream are held to the same 64 levels.
INSTANTIATE_TEST_SUITE_P(
    FormStream, WriterRefusals,
    testing::ValuesIn(std::vector<WriterRefusalCase>{
        {"ClassNameOf240", [] { return Component("A", Repeated('T', 240)); },
         "the class name of A is 240 characters long; a class name holds at most 239"},
        {"NoClassName", [] { return Component("A", ""); }, "A has no class name"},
        {"ComponentNameOf256", [] { return Component(Repeated('n', 256)); },
         "a name holds at most 255"},
        {"PropertyNameOf256",
         [] {
             vcl::FormObject object = Component("A");
             // The name is one character longer than its length byte can count.
             object.properties.push_back({Repeated('p', 256), FormValue::Integer(1)});
             return object;
         },
         "is 256 characters long"},
        {"EmptySetMember",
         [] {
             vcl::FormObject object = Component("A");
             // A set is a run of short strings closed by a zero byte. An empty member would be
             // written as length 0, which is that same zero byte, and the reader would take it for
             // the end of the set.
             object.properties.push_back({"P", FormValue::Set({""})});
             return object;
         },
         "a set member of A.P is empty"},
        {"UnknownFlags",
         [] {
             vcl::FormObject object = Component("A");
             // The flags in use are the bits 1, 2 and 4, so 8 is the lowest bit without a meaning.
             object.flags = 8;
             return object;
         },
         "component flags"},
        {"SixtyFiveComponents", [] { return Chain(65); }, "C65 nests deeper than 64 levels"},
        {"ChildPositionAtLevel64",
         [] { return Chain(64, [](vcl::FormObject& o) { o.childPosition = 1; }); },
         "the child position of C64 nests deeper than 64 levels"},
        {"ListItemAtLevel65",
         [] {
             return Chain(63, [](vcl::FormObject& o) {
                 // Component C63 is at level 63 and its list P at 64, which still fits; the item
                 // in the list is at 65 and is what gets refused.
                 o.properties.push_back({"P", FormValue::List({FormValue::Integer(1)})});
             });
         },
         "C63.P nests deeper than 64 levels"},
        {"ItemIndexBeyond32Bits",
         [] {
             vcl::FormObject object = Component("A");
             // The index is held in 64 bits in the tree but read back as an integer of at most 32,
             // so 2^32 can be put into the tree and must be stopped by the writer.
             object.properties.push_back({"P", Collection({{std::int64_t{1} << 32, {}}})});
             return object;
         },
         "the index of A.P item 0 does not fit in 32 bits"},
    }),
    [](const testing::TestParamInfo<WriterRefusalCase>& param) { return param.param.name; });

// --- text forms the parser refuses ---------------------------------------------------------

struct BadTextCase {
    const char* name;
    std::string text;
    const char* where;  // what the message begins with: the line, and the column
    // A part of the message; it has to say what was expected or found, not just that the text is
    // wrong.
    const char* reason;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const BadTextCase& c, std::ostream* out) { *out << c.name; }

class BadTextForms : public testing::TestWithParam<BadTextCase> {};

TEST_P(BadTextForms, RaiseParserErrorWithLineAndColumn) {
    const BadTextCase& c = GetParam();
    // Hands over to the same check as the refused rows of the limits, so both tables give
    // positions in the same form.
    ExpectParserError(c.text, c.where, c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    FormText, BadTextForms,
    testing::ValuesIn(std::vector<BadTextCase>{
        {"NoObjectKeyword", "thing A: TX\nend\n", "line 1, column 1:", "expected 'object'"},
        {"MissingEnd", "object A: TX\n  Left = 1\n", "line 3, column 1:",
         "object A (begun at line 1, column 1) is not closed: expected 'end', found the end of the "
         "text"},
        {"MissingEquals", "object A: TX\n  Left 1\nend\n", "line 2, column 8", "expected '='"},
        {"UnterminatedString", "object A: TX\n  Caption = 'abc\nend\n", "line 2",
         "unterminated string"},
        {"IntegerTooLarge", "object A: TX\n  P = 9223372036854775808\nend\n", "line 2",
         "out of range"},
        {"FloatTooLarge", "object A: TX\n  P = 1E5000\nend\n",
         "line 2, column 7:", "1E5000 is beyond the range of a floating-point value"},
        {"FloatTooSmall", "object A: TX\n  P = -1E-5000\nend\n",
         "line 2, column 7:", "beyond the range"},
        {"FloatTypeSuffix", "object A: TX\n  P = 1.5s\nend\n", "line 2, column 10:", "type suffix"},
        {"FloatWithLetters", "object A: TX\n  P = 1.5x\nend\n",
         "line 2, column 10:", "unexpected 'x' in a number"},
        {"FloatAsChildPosition", "object A: TX [1.5]\nend\n",
         "line 1, column 15:", "expected an integer"},
        {"FloatAsCharacterCode", "object A: TX\n  P = #65.5\nend\n",
         "line 2, column 8:", "expected an integer"},
        {"CollectionNotClosed", "object A: TX\n  P = <\n    item\n    end\n", "line 5, column 1:",
         "collection (begun at line 2, column 7) is not closed: expected 'item' or '>'"},
        {"CollectionItemNotClosed", "object A: TX\n  P = <\n    item\n      Width = 1\n",
         "line 5, column 1:", "item (begun at line 3, column 5) is not closed: expected 'end'"},
        {"CollectionWithoutItem", "object A: TX\n  P = < Width = 1 >\nend\n",
         "line 2, column 9:", "expected 'item' or '>', found 'Width'"},
        {"CollectionWithAValue", "object A: TX\n  P = < 1 >\nend\n",
         "line 2, column 9:", "expected 'item' or '>', found '1'"},
        {"CollectionItemWithAComponent", "object A: TX\n  P = < item object B: TY end end >\nend\n",
         "line 2, column 21:", "expected '='"},
        {"CollectionItemIndexBeyond32Bits", "object A: TX\n  P = < item [2147483648] end >\nend\n",
         "line 2, column 15:", "an item index must fit in 32 bits"},
        {"CollectionItemIndexNotAnInteger", "object A: TX\n  P = < item [x] end >\nend\n",
         "line 2, column 15:", "expected digits, found 'x'"},
        {"OddBinaryDigits", "object A: TX\n  P = {ABC}\nend\n", "line 2", "even number"},
        {"UnterminatedList", "object A: TX\n  P = ('a'\n", "line 3", "unterminated list"},
        {"PropertyAfterChild", "object A: TX\n  object B: TY\n  end\n  Left = 1\nend\n", "line 4",
         "properties come first"},
        {"TextAfterEnd", "object A: TX\nend\nend\n", "line 3, column 1", "after the final 'end'"},
        {"CodeOutOfRange", "object A: TX\n  P = #70000\nend\n", "line 2",
         "character code out of range"},
        // Bytes that would not show are named, not shown raw.
        {"Utf8ByteOrderMark", "\xEF\xBB\xBFobject A: TX\nend\n",
         "line 1, column 1:", "UTF-8 byte order mark"},
        {"Utf16ByteOrderMark", "\xFF\xFEo\0b\0"s, "line 1, column 1:", "UTF-16 byte order mark"},
        {"BinaryStream",
         "TPF0\x06TForm1\x05"
         "Form1\0\0"s,
         "line 1, column 1:", "binary form"},
        {"BinaryFormFile", "\xFF\x0A\0TFORM1\0\x30\x10"s, "line 1, column 1:", "binary form"},
        {"NulWhereAValueBelongs", "object A: TX\n  P = \0\nend\n"s,
         "line 2, column 7:", "expected a value, found byte 0x00"},
        {"ControlByteWhereAPropertyBelongs", "object A: TX\n\x01\nend\n",
         "line 2, column 1:", "found byte 0x01"},
        {"HighByteInAName", "object A: T\xE9\nend\n", "line 1, column 12:", "found byte 0xE9"},
        // A missing 'end' inside: the next 'end' closes the inner component, and the text runs out
        // in the outer one. The 'end' that stands in another column than its keyword tells which.
        {"MissingInnerEnd",
         "object Form1: TForm1\n  object Button1: TButton\n    Caption = 'OK'\nend\n",
         "line 5, column 1:", "object Button1 (begun at line 2, column 3) is not closed"},
        {"MissingInnerEndTwoLevelsDown",
         "object Form1: TForm1\n  object Panel1: TPanel\n    object Button1: TButton\n  end\nend\n",
         "line 6, column 1:", "object Button1 (begun at line 3, column 5) is not closed"},
        {"MissingMiddleEnd",
         "object Form1: TForm1\n  object Panel1: TPanel\n    object Button1: TButton\n    "
         "end\nend\n",
         "line 6, column 1:", "object Panel1 (begun at line 2, column 3) is not closed"},
        {"MissingEndUnindented", "object Form1: TForm1\nobject Button1: TButton\nend\n",
         "line 4, column 1:", "object Form1 (begun at line 1, column 1) is not closed"},
        {"MissingEndOfAnUnnamedInherited", "inherited TX\n",
         "line 2, column 1:", "unnamed inherited TX (begun at line 1, column 1) is not closed"},
        // Line ends: LF, CR LF and a lone CR each end one line.
        {"LoneCrLineEnds", "object A: TX\r  Left 1\rend\r", "line 2, column 8:", "expected '='"},
        {"CrLfLineEnds", "object A: TX\r\n  Left 1\r\nend\r\n",
         "line 2, column 8:", "expected '='"},
        {"MixedLineEnds", "object A: TX\r\n\r\n  Top = 1\r  Left 1\nend\n",
         "line 4, column 8:", "expected '='"},
    }),
    [](const testing::TestParamInfo<BadTextCase>& param) { return param.param.name; });

}  // namespace
