#include "vcl/form_stream_writer.h"

#include <limits>
#include <string>

#include "vcl/exception.h"

namespace vcl {
namespace {

class StreamWriter {
public:
    std::vector<std::uint8_t> Finish() { return std::move(out_); }

    void Signature() {
        for (char c : {'T', 'P', 'F', '0'}) out_.push_back(static_cast<std::uint8_t>(c));
    }

    void Component(const FormObject& object) {
        const std::uint8_t flags = static_cast<std::uint8_t>(
            object.flags | (object.childPosition ? kFlagChildPosition : 0));
        if (flags != 0) {
            out_.push_back(static_cast<std::uint8_t>(0xF0 | (flags & 0x0F)));
            if (flags & kFlagChildPosition) Integer(object.childPosition.value_or(0));
        }
        ShortString(object.className, "the class name of " + object.name);
        ShortString(object.name, "the component name " + object.name);
        for (const FormProperty& property : object.properties) {
            if (property.name.empty()) {
                throw EReadError("a property of " + object.name + " has an empty name");
            }
            ShortString(property.name, "the property name " + property.name);
            Value(property.value, object.name + "." + property.name);
        }
        out_.push_back(0);
        for (const FormObject& child : object.children) Component(child);
        out_.push_back(0);
    }

private:
    void Type(ValueType type) { out_.push_back(static_cast<std::uint8_t>(type)); }

    void LittleEndian(std::uint64_t value, int width) {
        for (int i = 0; i < width; ++i) {
            out_.push_back(static_cast<std::uint8_t>(value & 0xFF));
            value >>= 8;
        }
    }

    void Integer(std::int64_t value) {
        const auto raw = static_cast<std::uint64_t>(value);
        if (value >= std::numeric_limits<std::int8_t>::min() &&
            value <= std::numeric_limits<std::int8_t>::max()) {
            Type(ValueType::Int8);
            LittleEndian(raw, 1);
        } else if (value >= std::numeric_limits<std::int16_t>::min() &&
                   value <= std::numeric_limits<std::int16_t>::max()) {
            Type(ValueType::Int16);
            LittleEndian(raw, 2);
        } else if (value >= std::numeric_limits<std::int32_t>::min() &&
                   value <= std::numeric_limits<std::int32_t>::max()) {
            Type(ValueType::Int32);
            LittleEndian(raw, 4);
        } else {
            Type(ValueType::Int64);
            LittleEndian(raw, 8);
        }
    }

    void Bytes(const std::string& text) {
        for (char c : text) out_.push_back(static_cast<std::uint8_t>(c));
    }

    void ShortString(const std::string& text, const std::string& what) {
        if (text.size() > 255) {
            throw EReadError(what + " is " + std::to_string(text.size()) +
                             " characters long; a name holds at most 255");
        }
        out_.push_back(static_cast<std::uint8_t>(text.size()));
        Bytes(text);
    }

    void Length(std::size_t length, const std::string& where) {
        if (length > std::numeric_limits<std::uint32_t>::max()) {
            throw EReadError(where + " is too long for a form stream");
        }
        LittleEndian(length, 4);
    }

    void Value(const FormValue& value, const std::string& where) {
        switch (value.kind) {
        case FormValue::Kind::Integer: Integer(value.integer); return;
        case FormValue::Kind::String:
            if (value.text.size() <= 255) {
                Type(ValueType::String);
                out_.push_back(static_cast<std::uint8_t>(value.text.size()));
            } else {
                Type(ValueType::LString);
                Length(value.text.size(), where);
            }
            Bytes(value.text);
            return;
        case FormValue::Kind::WideString:
            Type(ValueType::WString);
            Length(value.wide.size(), where);
            for (char16_t unit : value.wide) LittleEndian(unit, 2);
            return;
        case FormValue::Kind::Ident:
            Type(ValueType::Ident);
            ShortString(value.text, "the identifier value of " + where);
            return;
        case FormValue::Kind::Boolean: Type(value.boolean ? ValueType::True : ValueType::False); return;
        case FormValue::Kind::Nil: Type(ValueType::Nil); return;
        case FormValue::Kind::Set:
            Type(ValueType::Set);
            for (const std::string& member : value.elements) {
                if (member.empty()) throw EReadError("a set member of " + where + " is empty");
                ShortString(member, "a set member of " + where);
            }
            out_.push_back(0);
            return;
        case FormValue::Kind::List:
            Type(ValueType::List);
            for (const FormValue& item : value.items) Value(item, where);
            out_.push_back(0);
            return;
        case FormValue::Kind::Binary:
            Type(ValueType::Binary);
            Length(value.bytes.size(), where);
            out_.insert(out_.end(), value.bytes.begin(), value.bytes.end());
            return;
        case FormValue::Kind::Real:
        case FormValue::Kind::Collection: break;
        }
        throw EReadError(where + ": " + DescribeKind(value.kind) +
                         " cannot be written by this converter");
    }

    std::vector<std::uint8_t> out_;
};

}  // namespace

std::vector<std::uint8_t> WriteFormStream(const FormObject& root) {
    StreamWriter writer;
    writer.Signature();
    writer.Component(root);
    return writer.Finish();
}

}  // namespace vcl
