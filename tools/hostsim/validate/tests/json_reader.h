// The tests' view of a JSON document: nlohmann-json reads it (strictly, as RFC 8259 asks), and it
// comes back as a plain tree of values that a test can walk without guarding every step: a member
// that is not there reads as null. Numbers are doubles; strings are UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "result/result.h"

struct JsonMember;

struct JsonValue {
    enum class Kind { Null, Boolean, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;     // of an array
    std::vector<JsonMember> members;  // of an object, in their order

    // The member `name` of an object; a null value when there is none.
    const JsonValue& operator[](std::string_view name) const;
    bool Has(std::string_view name) const;
};

struct JsonMember {
    std::string name;
    JsonValue value;
};

// The document's value, or where and why the text is none ("at 12: ...", a byte offset).
result::Result<JsonValue> ReadJson(std::string_view text);
