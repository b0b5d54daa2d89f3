// A small JSON writer: objects, arrays, strings, numbers, booleans and null, written in order as
// the caller names them, two spaces of indentation a level. Strings are escaped as RFC 8259 asks
// (quote, backslash and the control characters below 0x20); their other bytes pass unchanged, so
// UTF-8 stays UTF-8. Numbers that JSON cannot carry (NaN, infinities) are written as null.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hostsim {

class JsonWriter {
public:
    // A member of the object being written: its name, then exactly one value or container.
    JsonWriter& Key(std::string_view name);

    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();

    JsonWriter& String(std::string_view value);
    JsonWriter& Integer(int64_t value);
    // With `decimals` digits after the point, trailing zeros kept ("1.50").
    JsonWriter& Number(double value, int decimals);
    JsonWriter& Boolean(bool value);
    JsonWriter& Null();

    // The text so far; complete once every container has been ended. A newline ends it.
    std::string Text() const;

private:
    void BeforeValue();
    void Raw(std::string_view text) { text_.append(text); }
    void NewLine();

    struct Level {
        bool isObject;
        bool empty = true;
    };
    std::string text_;
    std::vector<Level> levels_;
    bool afterKey_ = false;
};

// `value` between double quotes, escaped for JSON.
std::string JsonQuoted(std::string_view value);

}  // namespace hostsim
