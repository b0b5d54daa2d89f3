/*
 * Writes a tree of FormObject values as the bytes of a binary form, in the layout that the stream
 * reader takes. WriteFormStream puts down the signature and then the root; Component writes
 * header, properties and children, and Value writes a type byte followed by its payload.
 * Everything is appended to one buffer, so the order of calls is the order in the stream. Whatever
 * the reader would refuse or misread, such as an empty property name or too deep nesting, is
 * thrown as an EReadError, and the partial buffer goes away with the writer.
 */
#include "vcl/form_stream_writer.h"

#include <limits>
#include <string>

#include "vcl/exception.h"

namespace vcl {
namespace {

// Names a component in messages, by its class when it has no name.
std::string Describe(const FormObject& object) {
    return object.name.empty() ? "an unnamed " + object.className : object.name;
}

class StreamWriter {
public:
    // Moves the buffer out, so it has to be the last call on a writer.
    std::vector<std::uint8_t> Finish() { return std::move(out_); }

    void Signature() {
        for (char c : {'T', 'P', 'F', '0'}) out_.push_back(static_cast<std::uint8_t>(c));
    }

    // Levels are counted as the reader counts them (form_stream.h), so that what is written
    // reads back.
    void Component(const FormObject& object, int depth) {
        const std::string path = Describe(object);
        CheckDepth(depth, path);
        // A child position turns its flag on even if the caller left the flag out. In the opposite
        // case, the flag without a position, value_or below writes 0.
        const std::uint8_t flags = static_cast<std::uint8_t>(
            object.flags | (object.childPosition ? FlagChildPosition : 0));
        if ((flags & ~KnownFlags) != 0) {
            throw EReadError(path + " has component flags that a form stream does not know");
        }
        // Without flags no prefix byte is written, and the header starts with the class name.
        // Flags 2 give the byte 0xF2.
        if (flags != 0) {
            out_.push_back(static_cast<std::uint8_t>(0xF0 | flags));
            if (flags & FlagChildPosition) {
                // Integer does not check the depth itself, and the reader counts the position as a
                // value one level down.
                CheckDepth(depth + 1, "the child position of " + path);
                Integer(object.childPosition.value_or(0));
            }
        }
        // An empty class name would be written as a 0 byte, which the reader takes for the end of
        // the parent's child list.
        if (object.className.empty()) throw EReadError(path + " has no class name");
        ShortString(object.className, MaxClassName, "the class name of " + path, "a class name");
        // An empty name is allowed here: the reader takes it as an unnamed component.
        Name(object.name, "the component name " + object.name);
        Properties(object.properties, path, depth + 1);
        for (const FormObject& child : object.children) Component(child, depth + 1);
        // Closes the child list, even an empty one. The 0 byte that ends the properties was
        // written by Properties.
        out_.push_back(0);
    }

private:
    void CheckDepth(int depth, const std::string& where) {
        if (depth > MaxFormNesting) {
            throw EReadError(where + " nests deeper than " + std::to_string(MaxFormNesting) +
                             " levels");
        }
    }

    void Type(ValueType type) { out_.push_back(static_cast<std::uint8_t>(type)); }

    // Low byte first: 0x1234 in width 2 becomes 34 12. Higher bytes are dropped without notice, so
    // the caller must pick a width that fits.
    void LittleEndian(std::uint64_t value, int width) {
        for (int i = 0; i < width; ++i) {
            out_.push_back(static_cast<std::uint8_t>(value & 0xFF));
            value >>= 8;
        }
    }

    // Takes the narrowest type that holds the value: 127 needs one byte, while 128 goes to Int16
    // because a single byte would read back as -128. The type byte is written here, so callers do
    // not add one.
    void Integer(std::int64_t value) {
        // The conversion is modular, so the low bytes are the two's complement form: -2 in one
        // byte is FE.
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

    void Name(const std::string& text, const std::string& what) {
        ShortString(text, MaxShortString, what, "a name");
    }

    // The limit must not exceed 255, since the length is stored in one byte. The check comes
    // before the length is written, so a longer text is refused and not cut.
    void ShortString(const std::string& text, std::size_t limit, const std::string& what,
                     const char* noun) {
        if (text.size() > limit) {
            throw EReadError(what + " is " + std::to_string(text.size()) + " characters long; " +
                             noun + " holds at most " + std::to_string(limit));
        }
        out_.push_back(static_cast<std::uint8_t>(text.size()));
        Bytes(text);
    }

    // Properties up to the 0 byte that ends them; their values one level below `depth`.
    void Properties(const std::vector<FormProperty>& properties, const std::string& owner,
                    int depth) {
        for (const FormProperty& property : properties) {
            // An empty name would look like the 0 byte that ends the list, and the reader would
            // take the value for a child component.
            if (property.name.empty())
                throw EReadError("a property of " + owner + " has an empty name");
            Name(property.name, "the property name " + property.name);
            Value(property.value, owner + "." + property.name, depth);
        }
        out_.push_back(0);
    }

    void Length(std::size_t length, const std::string& where) {
        // Compared before narrowing, because LittleEndian would silently keep just the low four
        // bytes. The length is in the units of the payload: characters, 16-bit units or bytes.
        if (length > std::numeric_limits<std::uint32_t>::max()) {
            throw EReadError(where + " is too long for a form stream");
        }
        LittleEndian(length, 4);
    }

    // Checks the depth before a byte is written, for nested items as well. The where text names
    // the property in messages.
    void Value(const FormValue& value, const std::string& where, int depth) {
        CheckDepth(depth, where);
        switch (value.kind) {
            case FormValue::Kind::Integer:
                Integer(value.integer);
                return;
            case FormValue::Kind::Real:
                // Real numbers go out in the 10-byte type whatever type they were read from. Only
                // the exact member is used, so the rounded double has no influence.
                Type(ValueType::Extended);
                LittleEndian(value.extended.significand, 8);
                LittleEndian(value.extended.signAndExponent, 2);
                return;
            case FormValue::Kind::String:
                // A short text gets a one-byte length, a longer one the type with a four-byte
                // length. The reader gives a String for both.
                if (value.text.size() <= MaxShortString) {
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
                // Identifiers have no long form, so one that exceeds the limit is an error.
                Name(value.text, "the identifier value of " + where);
                return;
            case FormValue::Kind::Boolean:
                Type(value.boolean ? ValueType::True : ValueType::False);
                return;
            case FormValue::Kind::Nil:
                Type(ValueType::Nil);
                return;
            case FormValue::Kind::Set:
                Type(ValueType::Set);
                for (const std::string& member : value.elements) {
                    // An empty member would be read as the end of the set.
                    if (member.empty()) throw EReadError("a set member of " + where + " is empty");
                    Name(member, "a set member of " + where);
                }
                out_.push_back(0);
                return;
            case FormValue::Kind::List:
                Type(ValueType::List);
                // An item begins with its type byte, and none of the types written here is 0, so
                // the 0 byte after the items can be told apart from them.
                for (const FormValue& item : value.items) Value(item, where, depth + 1);
                out_.push_back(0);
                return;
            case FormValue::Kind::Binary:
                Type(ValueType::Binary);
                Length(value.bytes.size(), where);
                out_.insert(out_.end(), value.bytes.begin(), value.bytes.end());
                return;
            case FormValue::Kind::Collection:
                Type(ValueType::Collection);
                for (std::size_t i = 0; i < value.collection.size(); ++i) {
                    const CollectionItem& item = value.collection[i];
                    const std::string itemPath = where + " item " + std::to_string(i);
                    if (item.index) {
                        // The reader takes only Int8, Int16 and Int32 for an index.
                        if (*item.index < std::numeric_limits<std::int32_t>::min() ||
                            *item.index > std::numeric_limits<std::int32_t>::max()) {
                            throw EReadError("the index of " + itemPath +
                                             " does not fit in 32 bits");
                        }
                        // Like a child position, the index bypasses Value and needs its own depth
                        // check.
                        CheckDepth(depth + 1, "the index of " + itemPath);
                        Integer(*item.index);
                    }
                    // The list byte is written with or without an index, and the reader insists on
                    // it. Properties then ends the item with a 0 byte, and a further 0 after the
                    // last item ends the collection.
                    Type(ValueType::List);
                    Properties(item.properties, itemPath, depth + 1);
                }
                out_.push_back(0);
                return;
        }
        // Reached when kind is none of the enumerators.
        throw EReadError(where + ": " + DescribeKind(value.kind) +
                         " cannot be written to a form stream");
    }

    std::vector<std::uint8_t> out_;
};

}  // namespace

// The root is level 1, as it is for the reader.
std::vector<std::uint8_t> WriteFormStream(const FormObject& root) {
    StreamWriter writer;
    writer.Signature();
    writer.Component(root, 1);
    return writer.Finish();
}

}  // namespace vcl
