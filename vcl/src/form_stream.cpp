/*
 * Builds, compares and describes the tagged values that hold a form's properties. A factory starts
 * from a default FormValue, sets the kind and fills the member that belongs to it, or two members
 * for a real number. Equality looks at the kind first and then at the member that decides for it,
 * and DescribeKind puts the kind into words for error messages. A new kind has to be added to both
 * switches, or its values compare unequal and are described as unknown.
 */
#include "vcl/form_stream.h"

namespace vcl {

FormValue FormValue::Integer(std::int64_t value) {
    FormValue v;
    v.kind = Kind::Integer;
    v.integer = value;
    return v;
}

// Keeps the exact 80-bit value and, beside it, a double that may have been rounded. The writer and
// the comparison use the exact one.
FormValue FormValue::Real(Extended value) {
    FormValue v;
    v.kind = Kind::Real;
    v.extended = value;
    v.real = ExtendedToDouble(value);
    return v;
}

// The 80-bit format has more significand and exponent bits than a double, so widening loses
// nothing.
FormValue FormValue::Real(double value) {
    FormValue v;
    v.kind = Kind::Real;
    v.extended = ExtendedFromDouble(value);
    v.real = value;
    return v;
}

FormValue FormValue::String(std::string value) {
    FormValue v;
    v.kind = Kind::String;
    v.text = std::move(value);
    return v;
}

FormValue FormValue::WideString(std::u16string value) {
    FormValue v;
    v.kind = Kind::WideString;
    v.wide = std::move(value);
    return v;
}

FormValue FormValue::Ident(std::string value) {
    FormValue v;
    v.kind = Kind::Ident;
    v.text = std::move(value);
    return v;
}

FormValue FormValue::Boolean(bool value) {
    FormValue v;
    v.kind = Kind::Boolean;
    v.boolean = value;
    return v;
}

FormValue FormValue::Set(std::vector<std::string> members) {
    FormValue v;
    v.kind = Kind::Set;
    v.elements = std::move(members);
    return v;
}

FormValue FormValue::List(std::vector<FormValue> values) {
    FormValue v;
    v.kind = Kind::List;
    v.items = std::move(values);
    return v;
}

FormValue FormValue::Binary(std::vector<std::uint8_t> data) {
    FormValue v;
    v.kind = Kind::Binary;
    v.bytes = std::move(data);
    return v;
}

// Compares only what the kind uses, so that two equal values read by different routes match.
bool operator==(const FormValue& a, const FormValue& b) {
    // No conversion between kinds takes place: the integer 1 and the real 1.0 differ.
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case FormValue::Kind::Integer:
            return a.integer == b.integer;
        // The exact value decides, bit for bit (so a NaN equals itself, and -0 differs from 0).
        case FormValue::Kind::Real:
            return a.extended == b.extended;
        case FormValue::Kind::String:
        case FormValue::Kind::Ident:
            return a.text == b.text;
        case FormValue::Kind::WideString:
            return a.wide == b.wide;
        case FormValue::Kind::Boolean:
            return a.boolean == b.boolean;
        // Members are compared in order, so [a, b] and [b, a] are different values here.
        case FormValue::Kind::Set:
            return a.elements == b.elements;
        // Comparing the vectors calls this operator again for the items, down through nested
        // lists.
        case FormValue::Kind::List:
            return a.items == b.items;
        case FormValue::Kind::Binary:
            return a.bytes == b.bytes;
        case FormValue::Kind::Nil:
            return true;
        case FormValue::Kind::Collection:
            return a.collection == b.collection;
    }
    // Reached when kind holds a number that is none of the enumerators.
    return false;
}

// The article is part of the text so that it fits after "found", as in "must be an integer, found
// a string".
const char* DescribeKind(FormValue::Kind kind) {
    switch (kind) {
        case FormValue::Kind::Integer:
            return "an integer";
        case FormValue::Kind::Real:
            return "a floating-point number";
        case FormValue::Kind::String:
            return "a string";
        case FormValue::Kind::WideString:
            return "a wide string";
        case FormValue::Kind::Ident:
            return "an identifier";
        case FormValue::Kind::Boolean:
            return "a boolean";
        case FormValue::Kind::Set:
            return "a set";
        case FormValue::Kind::List:
            return "a list";
        case FormValue::Kind::Binary:
            return "binary data";
        case FormValue::Kind::Nil:
            return "nil";
        case FormValue::Kind::Collection:
            return "a collection";
    }
    return "an unknown value";
}

}  // namespace vcl
