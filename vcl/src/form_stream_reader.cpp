#include "vcl/form_stream_reader.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "vcl/exception.h"

namespace vcl {
namespace {

constexpr char kSignature[4] = {'T', 'P', 'F', '0'};

std::string Hex(std::uint8_t byte) {
    static const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[byte >> 4] + digits[byte & 0x0F];
}

// x87 extended precision: sign and 15-bit exponent (bias 16383) in the top two bytes, then a
// 64-bit mantissa with an explicit integer bit, all little-endian.
double DecodeExtended(const std::uint8_t* p) {
    std::uint64_t mantissa = 0;
    for (int i = 7; i >= 0; --i) mantissa = (mantissa << 8) | p[i];
    const unsigned top = static_cast<unsigned>(p[8]) | (static_cast<unsigned>(p[9]) << 8);
    const bool negative = (top & 0x8000u) != 0;
    const int exponent = static_cast<int>(top & 0x7FFFu);
    double magnitude;
    if (exponent == 0x7FFF) {
        magnitude = (mantissa << 1) == 0 ? HUGE_VAL : NAN;
    } else {
        const int unbiased = (exponent == 0 ? 1 : exponent) - 16383;
        magnitude = std::ldexp(static_cast<double>(mantissa), unbiased - 63);
    }
    return negative ? -magnitude : magnitude;
}

class StreamReader {
public:
    explicit StreamReader(std::span<const std::uint8_t> stream) : stream_(stream) {}

    FormObject ReadStream() {
        context_ = "the signature";
        const std::uint8_t* signature = Take(4);
        if (std::memcmp(signature, kSignature, 4) != 0) {
            throw EReadError("not a form stream: it does not begin with the signature TPF0 "
                             "(offset 0)");
        }
        return ReadComponent(1, "");
    }

private:
    [[noreturn]] void Fail(std::size_t offset, const std::string& what) const {
        throw EReadError(what + " at offset " + std::to_string(offset) + " (" + context_ + ")");
    }

    const std::uint8_t* Take(std::size_t count) {
        if (stream_.size() - position_ < count) {
            Fail(position_, "form stream truncated: " + std::to_string(count) + " byte(s) needed, " +
                                std::to_string(stream_.size() - position_) + " left,");
        }
        const std::uint8_t* start = stream_.data() + position_;
        position_ += count;
        return start;
    }

    std::uint8_t Byte() { return *Take(1); }

    std::uint64_t Unsigned(std::size_t width) {
        const std::uint8_t* p = Take(width);
        std::uint64_t value = 0;
        for (std::size_t i = width; i-- > 0;) value = (value << 8) | p[i];
        return value;
    }

    std::int64_t Signed(std::size_t width) {
        const std::uint64_t raw = Unsigned(width);
        const unsigned shift = static_cast<unsigned>(64 - 8 * width);
        // Sign-extend through the top of a 64-bit word; both casts are modular since C++20.
        return static_cast<std::int64_t>(raw << shift) >> shift;
    }

    // A 4-byte length in front of a payload, checked against what is left before it is used.
    std::size_t Length(std::size_t unit) {
        const std::size_t at = position_;
        const std::uint64_t count = Unsigned(4);
        if (count > (stream_.size() - position_) / unit) {
            Fail(at, "form stream truncated: a length of " + std::to_string(count) +
                         " runs past the end of the stream,");
        }
        return static_cast<std::size_t>(count);
    }

    std::string ShortString() {
        const std::uint8_t length = Byte();
        const std::uint8_t* p = Take(length);
        return std::string(reinterpret_cast<const char*>(p), length);
    }

    void CheckDepth(int depth) const {
        if (depth > kMaxFormNesting) {
            Fail(position_, "form stream nests deeper than " + std::to_string(kMaxFormNesting) +
                                " levels");
        }
    }

    FormObject ReadComponent(int depth, const std::string& parentPath) {
        CheckDepth(depth);
        FormObject object;
        context_ = parentPath.empty() ? "the root component's header"
                                      : "a component header in " + parentPath;
        std::uint8_t first = stream_.size() > position_ ? stream_[position_] : 0;
        if ((first & 0xF0) == 0xF0) {
            Byte();
            object.flags = first & 0x0F;
            if (object.flags & kFlagChildPosition) {
                const std::size_t at = position_;
                FormValue position = ReadValue(depth + 1);
                if (position.kind != FormValue::Kind::Integer) {
                    Fail(at, "a child position must be an integer, found " +
                                 std::string(DescribeKind(position.kind)));
                }
                object.childPosition = position.integer;
            }
        }
        object.className = ShortString();
        object.name = ShortString();
        const std::string path =
            object.name.empty() ? "an unnamed " + object.className : object.name;

        for (;;) {
            context_ = "the property list of " + path;
            std::string name = ShortString();
            if (name.empty()) break;
            context_ = "the value of " + path + "." + name;
            FormValue value = ReadValue(depth + 1);
            object.properties.push_back({std::move(name), std::move(value)});
        }
        for (;;) {
            context_ = "the child list of " + path;
            if (stream_.size() > position_ && stream_[position_] == 0) {
                Byte();
                break;
            }
            if (stream_.size() == position_) Take(1);  // reports the truncation
            object.children.push_back(ReadComponent(depth + 1, path));
        }
        return object;
    }

    FormValue ReadValue(int depth) {
        CheckDepth(depth);
        const std::size_t at = position_;
        const std::uint8_t type = Byte();
        FormValue value;
        switch (static_cast<ValueType>(type)) {
        case ValueType::Int8: return FormValue::Integer(Signed(1));
        case ValueType::Int16: return FormValue::Integer(Signed(2));
        case ValueType::Int32: return FormValue::Integer(Signed(4));
        case ValueType::Int64: return FormValue::Integer(Signed(8));
        case ValueType::String: return FormValue::String(ShortString());
        case ValueType::Ident: return FormValue::Ident(ShortString());
        case ValueType::False: return FormValue::Boolean(false);
        case ValueType::True: return FormValue::Boolean(true);
        case ValueType::Nil: return value;
        case ValueType::LString:
        case ValueType::Utf8String: {
            const std::size_t length = Length(1);
            const std::uint8_t* p = Take(length);
            return FormValue::String(std::string(reinterpret_cast<const char*>(p), length));
        }
        case ValueType::WString: {
            const std::size_t count = Length(2);
            const std::uint8_t* p = Take(2 * count);
            std::u16string text(count, u'\0');
            for (std::size_t i = 0; i < count; ++i) {
                text[i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
            }
            return FormValue::WideString(std::move(text));
        }
        case ValueType::Binary: {
            const std::size_t length = Length(1);
            const std::uint8_t* p = Take(length);
            return FormValue::Binary(std::vector<std::uint8_t>(p, p + length));
        }
        case ValueType::Set: {
            value.kind = FormValue::Kind::Set;
            for (std::string member = ShortString(); !member.empty(); member = ShortString()) {
                value.elements.push_back(std::move(member));
            }
            return value;
        }
        case ValueType::List: {
            value.kind = FormValue::Kind::List;
            for (;;) {
                if (stream_.size() > position_ && stream_[position_] == 0) {
                    Byte();
                    return value;
                }
                value.items.push_back(ReadValue(depth + 1));
            }
        }
        case ValueType::Collection: {
            value.kind = FormValue::Kind::Collection;
            const std::string owner = context_;
            for (;;) {
                context_ = owner;
                std::uint8_t next = stream_.size() > position_ ? stream_[position_] : 0;
                if (stream_.size() == position_) Take(1);
                if (next == 0) {
                    Byte();
                    return value;
                }
                CollectionItem item;
                if (next >= static_cast<std::uint8_t>(ValueType::Int8) &&
                    next <= static_cast<std::uint8_t>(ValueType::Int32)) {
                    item.index = ReadValue(depth + 1).integer;
                }
                for (std::string name = ShortString(); !name.empty(); name = ShortString()) {
                    context_ = owner + ", item property " + name;
                    FormValue itemValue = ReadValue(depth + 1);
                    item.properties.push_back({std::move(name), std::move(itemValue)});
                }
                value.collection.push_back(std::move(item));
            }
        }
        case ValueType::Extended:
            value.kind = FormValue::Kind::Real;
            value.real = DecodeExtended(Take(10));
            return value;
        case ValueType::Single:
            value.kind = FormValue::Kind::Real;
            value.real = static_cast<double>(
                std::bit_cast<float>(static_cast<std::uint32_t>(Unsigned(4))));
            return value;
        case ValueType::Double:
        case ValueType::Date:
            value.kind = FormValue::Kind::Real;
            value.real = std::bit_cast<double>(Unsigned(8));
            return value;
        case ValueType::Currency:
            value.kind = FormValue::Kind::Real;
            value.real = static_cast<double>(Signed(8)) / 10000.0;
            return value;
        case ValueType::Null:
            Fail(at, "a list end (value type 0) where a value belongs");
        }
        Fail(at, "unknown value type " + Hex(type));
    }

    std::span<const std::uint8_t> stream_;
    std::size_t position_ = 0;
    std::string context_;  // what is being read, for messages
};

}  // namespace

FormObject ReadFormStream(std::span<const std::uint8_t> stream) {
    return StreamReader(stream).ReadStream();
}

}  // namespace vcl
