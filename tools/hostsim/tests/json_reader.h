// A small, strict JSON reader for the tests (RFC 8259): reads a whole document into a tree of
// values, or says where and why it stopped. Numbers are read as doubles; strings come back in
// UTF-8, \u escapes (surrogate pairs too) included.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "result.h"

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

// The document's value, or where and why the text is none ("at 12: a comma before ...").
result::Result<JsonValue> ReadJson(std::string_view text);
