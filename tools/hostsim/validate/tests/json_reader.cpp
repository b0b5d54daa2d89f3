/*
 * Parses JSON text with nlohmann-json and copies the parsed tree, depth first, into JsonValue
 * nodes that own their strings and children, so a result needs nothing of the parser's document. A
 * syntax error comes back as a failed Result, not as an exception. Lookups by name scan the
 * members in document order and fall back to one shared null value.
 */
#include "json_reader.h"

#include <nlohmann/json.hpp>

namespace {

// ordered_json keeps an object's members in the order the document gives them.
JsonValue Converted(const nlohmann::ordered_json& from) {
    JsonValue value;
    switch (from.type()) {
        case nlohmann::ordered_json::value_t::boolean:
            value.kind = JsonValue::Kind::Boolean;
            value.boolean = from.get<bool>();
            break;
        case nlohmann::ordered_json::value_t::number_integer:
        case nlohmann::ordered_json::value_t::number_unsigned:
        case nlohmann::ordered_json::value_t::number_float:
            value.kind = JsonValue::Kind::Number;
            // All three number types end as double, so integers beyond 2^53 may be rounded:
            // 9223372036854775807 reads as 9223372036854775808.
            value.number = from.get<double>();
            break;
        case nlohmann::ordered_json::value_t::string:
            value.kind = JsonValue::Kind::String;
            value.text = from.get<std::string>();
            break;
        case nlohmann::ordered_json::value_t::array:
            value.kind = JsonValue::Kind::Array;
            for (const auto& item : from) value.items.push_back(Converted(item));
            break;
        case nlohmann::ordered_json::value_t::object:
            value.kind = JsonValue::Kind::Object;
            for (const auto& [name, member] : from.items())
                value.members.push_back({name, Converted(member)});
            break;
        default:  // null; a parsed document holds no binary or discarded values
            break;
    }
    return value;
}

}  // namespace

const JsonValue& JsonValue::operator[](std::string_view name) const {
    // Static, so the returned reference stays valid; having no members itself, it answers a
    // further lookup with itself.
    static const JsonValue none;
    for (const auto& [member, value] : members)
        if (member == name) return value;
    return none;
}

// Tells a member whose value is null from one that is absent, which operator[] cannot.
bool JsonValue::Has(std::string_view name) const {
    for (const JsonMember& member : members)
        if (member.name == name) return true;
    return false;
}

result::Result<JsonValue> ReadJson(std::string_view text) {
    try {
        return Converted(nlohmann::ordered_json::parse(text));
    } catch (const nlohmann::ordered_json::parse_error& error) {
        return result::Failure("at " + std::to_string(error.byte) + ": " + error.what());
    }
}
