/*
 * Turns the bytes of a binary form into a tree of FormObject values. ReadStream checks the
 * signature and reads the root, ReadComponent calls itself for children and ReadValue for property
 * values, and ReadValue calls itself for lists and collections. They share one position that moves
 * forward as bytes are taken, and one context text that says what is being read. Bounds are
 * checked where bytes are taken, and any error leaves as an EReadError with its offset, so a
 * caller gets a whole tree or none.
 */
#include "vcl/form_stream_reader.h"

#include <bit>
#include <cstring>
#include <string>

#include "vcl/exception.h"

namespace vcl {
namespace {

// Four bytes without a terminating zero, hence memcmp with a length below.
constexpr char Signature[4] = {'T', 'P', 'F', '0'};

// The high four bits choose the first digit and the low four the second: 10 gives "0x0A".
std::string Hex(std::uint8_t byte) {
    static const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[byte >> 4] + digits[byte & 0x0F];
}

// Holds a view of the caller's bytes, which must stay alive while it reads. Text and binary data
// are copied into the result.
class StreamReader {
public:
    explicit StreamReader(std::span<const std::uint8_t> stream) : stream_(stream) {}

    // The root counts as level 1. Reading stops at the 0 byte that closes the root's child list,
    // and what follows it is not looked at.
    FormObject ReadStream() {
        context_ = "the signature";
        const std::uint8_t* signature = Take(4);
        if (std::memcmp(signature, Signature, 4) != 0) {
            throw EReadError(
                "not a form stream: it does not begin with the signature TPF0 "
                "(offset 0)");
        }
        return ReadComponent(1, "");
    }

private:
    // Takes the offset as an argument because position_ has often moved past the byte at fault by
    // the time the error is known.
    [[noreturn]] void Fail(std::size_t offset, const std::string& what) const {
        throw EReadError(what + " at offset " + std::to_string(offset) + " (" + context_ + ")");
    }

    const std::uint8_t* Take(std::size_t count) {
        // Since position_ stays within the stream, this subtraction cannot wrap, whereas position_
        // + count could for a huge count. On failure the position has not moved.
        if (stream_.size() - position_ < count) {
            Fail(position_, "form stream truncated: " + std::to_string(count) +
                                " byte(s) needed, " + std::to_string(stream_.size() - position_) +
                                " left,");
        }
        const std::uint8_t* start = stream_.data() + position_;
        position_ += count;
        return start;
    }

    std::uint8_t Byte() { return *Take(1); }

    std::uint64_t Unsigned(std::size_t width) {
        const std::uint8_t* p = Take(width);
        std::uint64_t value = 0;
        // Little-endian, taken from the last byte down: for 34 12 the value is first 0x12, then
        // 0x1234. The loop tests i before lowering it, so the unsigned index ends at 0 without
        // wrapping.
        for (std::size_t i = width; i-- > 0;) value = (value << 8) | p[i];
        return value;
    }

    std::int64_t Signed(std::size_t width) {
        const std::uint64_t raw = Unsigned(width);
        // For width 1 the shift is 56: the byte 0xFE moves to the top of the word and comes back
        // as -2. A width of 0 would shift by 64, which is undefined; callers pass 1, 2, 4 or 8.
        const unsigned shift = static_cast<unsigned>(64 - 8 * width);
        // Sign-extend through the top of a 64-bit word; both casts are modular since C++20.
        return static_cast<std::int64_t>(raw << shift) >> shift;
    }

    // A 4-byte length in front of a payload, checked against what is left before it is used.
    std::size_t Length(std::size_t unit) {
        // Remembered before the length is read, so that the message points at the length and not
        // at the payload.
        const std::size_t at = position_;
        const std::uint64_t count = Unsigned(4);
        // Dividing what is left avoids the overflow that count * unit could have. With unit 2 and
        // 7 bytes left, a count of 3 passes and 4 fails. No buffer is then sized beyond what the
        // stream can fill.
        if (count > (stream_.size() - position_) / unit) {
            Fail(at, "form stream truncated: a length of " + std::to_string(count) +
                         " runs past the end of the stream,");
        }
        return static_cast<std::size_t>(count);
    }

    // One length byte, then up to 255 characters. A length of 0 gives an empty string, which is
    // how property lists and sets are seen to end.
    std::string ShortString() {
        const std::uint8_t length = Byte();
        const std::uint8_t* p = Take(length);
        return std::string(reinterpret_cast<const char*>(p), length);
    }

    // Limits the recursion between ReadComponent and ReadValue, so that deeply nested input ends
    // in an error and not in an exhausted stack.
    void CheckDepth(int depth) const {
        if (depth > MaxFormNesting) {
            Fail(position_,
                 "form stream nests deeper than " + std::to_string(MaxFormNesting) + " levels");
        }
    }

    FormObject ReadComponent(int depth, const std::string& parentPath) {
        CheckDepth(depth);
        FormObject object;
        context_ = parentPath.empty() ? "the root component's header"
                                      : "a component header in " + parentPath;
        // A peek: the byte may be a prefix or already the length of the class name. At the end of
        // the stream it counts as 0, and ShortString then reports the truncation.
        std::uint8_t first = stream_.size() > position_ ? stream_[position_] : 0;
        // A high half of 0xF marks a prefix byte, with the flags in the low half: 0xF2 means flags
        // 2.
        if ((first & 0xF0) == 0xF0) {
            Byte();
            object.flags = first & 0x0F;
            if ((object.flags & ~KnownFlags) != 0) {
                // The prefix byte has been taken already, so it stands one before the current
                // position.
                Fail(position_ - 1, "unknown component flags in the prefix byte " + Hex(first));
            }
            if (object.flags & FlagChildPosition) {
                const std::size_t at = position_;
                // The position is stored as a full value with its own type byte, so it counts one
                // level deeper and could turn out to be of another kind.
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
            // Set again in each round, because reading a value replaces the context.
            context_ = "the property list of " + path;
            std::string name = ShortString();
            if (name.empty()) break;
            context_ = "the value of " + path + "." + name;
            FormValue value = ReadValue(depth + 1);
            object.properties.push_back({std::move(name), std::move(value)});
        }
        for (;;) {
            context_ = "the child list of " + path;
            // The 0 byte is unambiguous here: a child starts with a prefix byte or with the length
            // of a class name, and a 0 is taken as the end of the list.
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
            case ValueType::Int8:
                return FormValue::Integer(Signed(1));
            case ValueType::Int16:
                return FormValue::Integer(Signed(2));
            case ValueType::Int32:
                return FormValue::Integer(Signed(4));
            case ValueType::Int64:
                return FormValue::Integer(Signed(8));
            case ValueType::String:
                return FormValue::String(ShortString());
            case ValueType::Ident:
                return FormValue::Ident(ShortString());
            case ValueType::False:
                return FormValue::Boolean(false);
            case ValueType::True:
                return FormValue::Boolean(true);
            case ValueType::Nil:
                // A default FormValue is of kind Nil.
                return value;
            case ValueType::LString:
            case ValueType::Utf8String: {
                // Both types give a String holding the bytes as stored; no conversion is made and
                // the result does not tell which type it was.
                const std::size_t length = Length(1);
                const std::uint8_t* p = Take(length);
                return FormValue::String(std::string(reinterpret_cast<const char*>(p), length));
            }
            case ValueType::WString: {
                // Counts 16-bit units, not bytes: a count of 3 takes 6 bytes. Length(2) has
                // already made sure that doubling it cannot overflow.
                const std::size_t count = Length(2);
                const std::uint8_t* p = Take(2 * count);
                std::u16string text(count, u'\0');
                for (std::size_t i = 0; i < count; ++i) {
                    // Put together from low and high byte, so the host's byte order does not
                    // matter: 41 04 becomes 0x0441.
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
                // The loop step assigns member anew before it is tested again, so moving from it
                // in the body does no harm.
                for (std::string member = ShortString(); !member.empty(); member = ShortString()) {
                    value.elements.push_back(std::move(member));
                }
                return value;
            }
            case ValueType::List: {
                value.kind = FormValue::Kind::List;
                for (;;) {
                    // At the end of the stream this test fails and ReadValue reports the missing
                    // byte, so the loop cannot run on.
                    if (stream_.size() > position_ && stream_[position_] == 0) {
                        Byte();
                        return value;
                    }
                    value.items.push_back(ReadValue(depth + 1));
                }
            }
            case ValueType::Collection: {
                value.kind = FormValue::Kind::Collection;
                // A copy, because item properties and the values inside them overwrite context_.
                const std::string owner = context_;
                for (;;) {
                    context_ = owner;
                    std::uint8_t next = stream_.size() > position_ ? stream_[position_] : 0;
                    // Throws at the end of the stream, before the 0 assumed above could be taken
                    // for the end of the collection.
                    if (stream_.size() == position_) Take(1);
                    if (next == 0) {
                        Byte();
                        return value;
                    }
                    CollectionItem item;
                    // An index is recognised by its type byte, which must lie between Int8 and
                    // Int32. Without one, item.index stays unset and the list byte comes next.
                    if (next >= static_cast<std::uint8_t>(ValueType::Int8) &&
                        next <= static_cast<std::uint8_t>(ValueType::Int32)) {
                        item.index = ReadValue(depth + 1).integer;
                    }
                    const std::size_t listAt = position_;
                    const std::uint8_t list = Byte();
                    if (list != static_cast<std::uint8_t>(ValueType::List)) {
                        Fail(listAt,
                             "a collection item must begin with a list (value type 1), found " +
                                 Hex(list));
                    }
                    for (std::string name = ShortString(); !name.empty(); name = ShortString()) {
                        context_ = owner + ", item property " + name;
                        FormValue itemValue = ReadValue(depth + 1);
                        item.properties.push_back({std::move(name), std::move(itemValue)});
                        context_ = owner;
                    }
                    value.collection.push_back(std::move(item));
                }
            }
            case ValueType::Extended: {
                const std::uint8_t* p = Take(10);
                Extended stored;
                // The significand fills the first eight bytes, low byte first; sign and exponent
                // follow in the last two.
                for (int i = 7; i >= 0; --i) stored.significand = (stored.significand << 8) | p[i];
                stored.signAndExponent = static_cast<std::uint16_t>(p[8] | (p[9] << 8));
                return FormValue::Real(stored);
            }
            // The four bytes are reinterpreted as a float, and widening that to double is exact.
            case ValueType::Single:
                return FormValue::Real(static_cast<double>(
                    std::bit_cast<float>(static_cast<std::uint32_t>(Unsigned(4)))));
            case ValueType::Double:
            // A date is kept as a plain real number; the value does not record that it was a date.
            case ValueType::Date:
                return FormValue::Real(std::bit_cast<double>(Unsigned(8)));
            // A stored 12345 becomes the text "12345E-4", that is 1.2345. Going through decimal
            // text rounds once, straight to the extended format.
            case ValueType::Currency: {
                // A count of ten-thousandths, exact in decimal: its nearest extended value.
                const std::optional<Extended> amount =
                    ExtendedFromDecimal(std::to_string(Signed(8)) + "E-4");
                return FormValue::Real(amount.value_or(Extended{}));
            }
            // Lists and collections look for their 0 byte before they call ReadValue, so this is
            // met where a property or a child position lacks its value.
            case ValueType::Null:
                Fail(at, "a list end (value type 0) where a value belongs");
        }
        // Fail does not return, so no value is needed after it.
        Fail(at, "unknown value type " + Hex(type));
    }

    // Throughout, position_ is at most stream_.size(); the subtractions in Take and Length depend
    // on it.
    std::span<const std::uint8_t> stream_;
    std::size_t position_ = 0;
    std::string context_;  // what is being read, for messages
};

}  // namespace

FormObject ReadFormStream(std::span<const std::uint8_t> stream) {
    return StreamReader(stream).ReadStream();
}

}  // namespace vcl
