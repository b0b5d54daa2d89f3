/*
 * Hands a parsed form value to property code as a C++ value, after checking its kind. A mismatch
 * goes through WrongKind to Fail, which throws EReadError with where_ in front, so callers get a
 * usable value or an exception.
 */
#include <limits>

#include "vcl/classes.h"
#include "vcl/exception.h"

namespace vcl {

void PropertyReader::Fail(const std::string& what) const { throw EReadError(where_ + ": " + what); }

void PropertyReader::WrongKind(const char* expected) const {
    Fail(std::string("expected ") + expected + ", found " + DescribeKind(value_.kind));
}

// The stored integer can be wider than the result: 2147483648 is refused, not wrapped to a
// negative number.
std::int32_t PropertyReader::Int32() const {
    if (value_.kind != FormValue::Kind::Integer) WrongKind("an integer");
    if (value_.integer < std::numeric_limits<std::int32_t>::min() ||
        value_.integer > std::numeric_limits<std::int32_t>::max()) {
        Fail("the integer " + std::to_string(value_.integer) + " is out of range");
    }
    return static_cast<std::int32_t>(value_.integer);
}

bool PropertyReader::Boolean() const {
    if (value_.kind != FormValue::Kind::Boolean) WrongKind("True or False");
    return value_.boolean;
}

// Wide text is narrowed unit by unit: 0x00E9 becomes the byte E9, 0x20AC becomes '?', and a
// surrogate pair becomes two.
std::string PropertyReader::String() const {
    if (value_.kind == FormValue::Kind::String) return value_.text;
    if (value_.kind != FormValue::Kind::WideString) WrongKind("a string");
    // Characters beyond 8 bits cannot be shown by the 8-bit controls; they become '?'.
    std::string text;
    for (char16_t unit : value_.wide) {
        text.push_back(unit <= 0xFF ? static_cast<char>(static_cast<unsigned char>(unit)) : '?');
    }
    return text;
}

std::string PropertyReader::Ident() const {
    if (value_.kind != FormValue::Kind::Ident) WrongKind("an identifier");
    return value_.text;
}

std::vector<std::string> PropertyReader::Set() const {
    if (value_.kind != FormValue::Kind::Set) WrongKind("a set");
    return value_.elements;
}

// Each item is read by a temporary reader with the same where_, so one item that is no string
// fails the whole list, and the error names the list's place.
std::vector<std::string> PropertyReader::Strings() const {
    if (value_.kind != FormValue::Kind::List) WrongKind("a list of strings");
    std::vector<std::string> lines;
    for (const FormValue& item : value_.items) {
        lines.push_back(PropertyReader(where_, item, handlers_).String());
    }
    return lines;
}

// Nil gives an empty event without a handler lookup.
TNotifyEvent PropertyReader::Event() const {
    if (value_.kind == FormValue::Kind::Nil) return {};
    return handlers_.ResolveHandler(Ident(), where_);
}

}  // namespace vcl
