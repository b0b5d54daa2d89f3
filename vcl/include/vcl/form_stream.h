// What a form description holds, independent of how it was stored: the tree of components with
// their properties, as read from the binary stream or parsed from the text form.
//
// The binary stream ("TPF0" stream), all integers little-endian:
//
//   stream     = "TPF0" component
//   component  = [prefix] className:short name:short property* 0x00 component* 0x00
//   prefix     = one byte 0xF0 | flags, only when flags are set
//                (1 inherited, 2 child position: an integer value follows, 4 inline)
//   property   = propertyName:short value          nested names are dotted: "Font.Height"
//   short      = one length byte, then that many 8-bit characters, no terminator
//   value      = one type byte (ValueType), then its payload
//
// A component header is told from the prefix by its first byte alone: 0xF0 or more is a prefix,
// so a class name, whose length byte comes first when there is no prefix, has at most 239
// characters. Nesting is counted in levels: the top component is level 1; a component's
// properties' values and its child position, a list's items, a collection's items' indexes and
// properties' values, and child components are each one level below what holds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vcl/form_extended.h"

namespace vcl {

// --- Limits of the stream, shared by the text parser, the writer and the reader -----------------
inline constexpr std::size_t MaxShortString = 255;  // names, identifiers, set members
inline constexpr std::size_t MaxClassName = 239;    // its length byte stays below the prefix's 0xF0
inline constexpr int MaxFormNesting = 64;           // levels, as counted above

// The type byte in front of every value.
enum class ValueType : std::uint8_t {
    Null = 0,         // ends a list
    List = 1,         // values up to a Null
    Int8 = 2,         // 1 byte, signed
    Int16 = 3,        // 2 bytes, signed
    Int32 = 4,        // 4 bytes, signed
    Extended = 5,     // 10 bytes, x87 extended precision
    String = 6,       // short string
    Ident = 7,        // short string: an identifier or an event handler's name
    False = 8,        // no payload
    True = 9,         // no payload
    Binary = 10,      // 4-byte length, then the bytes
    Set = 11,         // short strings up to an empty one
    LString = 12,     // 4-byte length, then the bytes
    Nil = 13,         // no payload
    Collection = 14,  // items up to a 0 byte; each item: [Int8, Int16 or Int32 index] List,
                      // then properties up to a 0 byte (the List byte keeps a first property
                      // name of 2 to 4 characters from reading as an index)
    Single = 15,      // 4 bytes, IEEE single
    Currency = 16,    // 8 bytes, signed 64-bit count of 1/10000
    Date = 17,        // 8 bytes, IEEE double
    WString = 18,     // 4-byte count of UTF-16LE units, then them
    Int64 = 19,       // 8 bytes, signed
    Utf8String = 20,  // 4-byte length, then the bytes
    Double = 21,      // 8 bytes, IEEE double
};
inline constexpr std::uint8_t LastValueType = 21;

// Flags of the optional prefix byte of a component.
inline constexpr std::uint8_t FlagInherited = 1;
inline constexpr std::uint8_t FlagChildPosition = 2;
inline constexpr std::uint8_t FlagInline = 4;
inline constexpr std::uint8_t KnownFlags = FlagInherited | FlagChildPosition | FlagInline;

struct FormProperty;
struct CollectionItem;

// One property value. Integers of every width are one kind; so are the 8-bit string types.
struct FormValue {
    enum class Kind {
        Integer,     // Int8, Int16, Int32, Int64
        Real,        // Extended, Single, Double, Currency, Date
        String,      // String, LString, Utf8String: the bytes as stored
        WideString,  // WString
        Ident,
        Boolean,
        Set,
        List,
        Binary,
        Nil,
        Collection,
    };

    Kind kind = Kind::Nil;
    std::int64_t integer = 0;                // Integer
    double real = 0.0;                       // Real: the nearest double
    Extended extended;                       // Real: the value itself (a Currency's, rounded)
    bool boolean = false;                    // Boolean
    std::string text;                        // String, Ident
    std::u16string wide;                     // WideString
    std::vector<std::string> elements;       // Set: the names of the members
    std::vector<FormValue> items;            // List
    std::vector<std::uint8_t> bytes;         // Binary
    std::vector<CollectionItem> collection;  // Collection

    static FormValue Integer(std::int64_t value);
    static FormValue Real(Extended value);
    static FormValue Real(double value);
    static FormValue String(std::string value);
    static FormValue WideString(std::u16string value);
    static FormValue Ident(std::string value);
    static FormValue Boolean(bool value);
    static FormValue Set(std::vector<std::string> members);
    static FormValue List(std::vector<FormValue> values);
    static FormValue Binary(std::vector<std::uint8_t> data);

    friend bool operator==(const FormValue&, const FormValue&);
};

struct FormProperty {
    std::string name;  // dotted for nested properties: "Font.Height", "Lines.Strings"
    FormValue value;

    friend bool operator==(const FormProperty&, const FormProperty&) = default;
};

struct CollectionItem {
    std::optional<std::int64_t> index;  // "item [3]": 32 bits at most
    std::vector<FormProperty> properties;

    friend bool operator==(const CollectionItem&, const CollectionItem&) = default;
};

// One component of the description and, in creation order, the components it holds.
struct FormObject {
    std::uint8_t flags = 0;                     // Flag... bits of the prefix byte
    std::optional<std::int64_t> childPosition;  // present with FlagChildPosition
    std::string className;
    std::string name;
    std::vector<FormProperty> properties;
    std::vector<FormObject> children;

    friend bool operator==(const FormObject&, const FormObject&) = default;
};

// A readable name of a value's kind, for messages ("an integer", "a string").
const char* DescribeKind(FormValue::Kind kind);

}  // namespace vcl
