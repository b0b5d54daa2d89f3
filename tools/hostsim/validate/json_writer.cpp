/*
 * Builds JSON text piece by piece in one string. Each value, key and opening bracket first passes
 * through BeforeValue(), which places the comma, line break and indentation from the innermost
 * entry of levels_ and from afterKey_. Calls must nest properly, as the writer does not check
 * their order.
 */
#include "json_writer.h"

#include <cmath>
#include <cstdio>

namespace hostsim {

std::string JsonQuoted(std::string_view value) {
    std::string quoted = "\"";
    for (const char c : value) {
        switch (c) {
            case '"':
                quoted += "\\\"";
                break;
            case '\\':
                quoted += "\\\\";
                break;
            case '\b':
                quoted += "\\b";
                break;
            case '\f':
                quoted += "\\f";
                break;
            case '\n':
                quoted += "\\n";
                break;
            case '\r':
                quoted += "\\r";
                break;
            case '\t':
                quoted += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x",
                                  static_cast<unsigned>(static_cast<unsigned char>(c)));
                    quoted += escaped;
                } else {
                    quoted += c;
                }
        }
    }
    return quoted + "\"";
}

void JsonWriter::NewLine() {
    text_ += '\n';
    // Depth is the number of open containers, so the closing methods remove theirs first to line
    // up with its opening line.
    text_.append(2 * levels_.size(), ' ');
}

void JsonWriter::BeforeValue() {
    // A value after its key stays on the key's line, and Key() has already written the comma.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (levels_.empty()) return;
    Level& level = levels_.back();
    // The comma is written before an item, not after one, so the last item needs no special case.
    if (!level.empty) text_ += ',';
    level.empty = false;
    NewLine();
}

JsonWriter& JsonWriter::Key(std::string_view name) {
    BeforeValue();
    Raw(JsonQuoted(name));
    Raw(": ");
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::BeginObject() {
    BeforeValue();
    Raw("{");
    // Pushed after BeforeValue(), which must still see the container around this one.
    levels_.push_back({true});
    return *this;
}

JsonWriter& JsonWriter::BeginArray() {
    BeforeValue();
    Raw("[");
    levels_.push_back({false});
    return *this;
}

JsonWriter& JsonWriter::EndObject() {
    // Needs an open container. An empty one closes on the same line, as "{}".
    const bool empty = levels_.back().empty;
    levels_.pop_back();
    if (!empty) NewLine();
    Raw("}");
    return *this;
}

JsonWriter& JsonWriter::EndArray() {
    const bool empty = levels_.back().empty;
    levels_.pop_back();
    if (!empty) NewLine();
    Raw("]");
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view value) {
    BeforeValue();
    Raw(JsonQuoted(value));
    return *this;
}

JsonWriter& JsonWriter::Integer(int64_t value) {
    BeforeValue();
    Raw(std::to_string(value));
    return *this;
}

JsonWriter& JsonWriter::Number(double value, int decimals) {
    BeforeValue();
    if (!std::isfinite(value)) {
        Raw("null");
        return *this;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    // "-0.0" is valid JSON, but says nothing that "0.0" does not.
    std::string_view written = text;
    // Rounding leads here too: -0.004 with 2 decimals prints as "-0.00" and becomes "0.00", while
    // "-0.01" keeps its sign.
    if (written.find_first_not_of("-0.") == std::string_view::npos && written.front() == '-')
        written.remove_prefix(1);
    Raw(written);
    return *this;
}

JsonWriter& JsonWriter::Boolean(bool value) {
    BeforeValue();
    Raw(value ? "true" : "false");
    return *this;
}

JsonWriter& JsonWriter::Null() {
    BeforeValue();
    Raw("null");
    return *this;
}

// The final newline goes into the copy only, so writing can continue afterwards.
std::string JsonWriter::Text() const { return text_ + "\n"; }

}  // namespace hostsim
