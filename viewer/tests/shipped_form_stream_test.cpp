// The form description inside blockpeek.exe, read with a small reader of its own: the six
// components in their order with exactly the properties of the form's table, nothing more.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <windows.h>

#include "win32/program_folder.h"
#include "win32/unique_handle.h"

namespace {

// Decodes the form stream into a flat list of components and compares it entry by entry with a
// fixed table. FormResource copies the bytes out of the executable, StreamReader walks them once
// from front to back, and each component it meets becomes one of these records. The reader's
// methods share a single position, so every read depends on the one before having consumed exactly
// its own bytes. Malformed input surfaces as an exception, which the test turns into a failure.
struct Component {
    std::string className;
    std::string name;
    // Being a map, it ignores the order in which properties are stored; only names and values
    // count in the comparison.
    std::map<std::string, std::string> properties;  // each value written as in the text form
};

// Reads the binary stream just far enough for this form: the value kinds it may use. Anything
// else is reported, so that a stream this reader cannot follow fails the test visibly.
class StreamReader {
public:
    // Only a view is kept, so the caller's bytes must outlive the reader.
    explicit StreamReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    std::vector<Component> ReadAll() {
        if (Take(4) != "TPF0") throw std::runtime_error("no TPF0 signature");
        std::vector<Component> components;
        ReadComponent(components);
        // Nesting is resolved inside the single top-level call, so the position must now be
        // exactly at the end.
        if (at_ != bytes_.size()) throw std::runtime_error("bytes after the top component");
        return components;
    }

private:
    uint8_t Byte() {
        if (at_ >= bytes_.size()) throw std::runtime_error("stream ends early");
        return bytes_[at_++];
    }
    std::string Take(std::size_t count) {
        // Comparing with the remainder, rather than adding count to the position, cannot overflow;
        // the position never exceeds the size, so the subtraction cannot wrap.
        if (bytes_.size() - at_ < count) throw std::runtime_error("stream ends early");
        std::string text(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
                         bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + count));
        at_ += count;
        return text;
    }
    uint8_t Peek() const {
        if (at_ >= bytes_.size()) throw std::runtime_error("stream ends early");
        return bytes_[at_];
    }
    // One length byte, then that many characters; a zero length gives an empty string, which ends
    // a set in Value.
    std::string Short() { return Take(Byte()); }
    int32_t Little(int size) {
        uint32_t value = 0;
        for (int i = 0; i < size; ++i) value |= static_cast<uint32_t>(Byte()) << (8 * i);
        // Copies the top bit of a short value into the higher bytes: the single byte 0xF5 is 245,
        // becomes 0xFFFFFFF5 and reads as -11. Four-byte values skip this, as a shift by 32 would
        // be undefined.
        if (size < 4 && (value & (1u << (8 * size - 1)))) value |= ~0u << (8 * size);  // sign
        return static_cast<int32_t>(value);
    }

    // The quotes keep a string apart from a number or identifier with the same characters; an
    // inner apostrophe is doubled, so it's becomes 'it''s'.
    static std::string Quoted(const std::string& text) {
        std::string quoted(1, '\'');
        for (char c : text) {
            if (c == '\'') quoted.push_back('\'');
            quoted.push_back(c);
        }
        quoted.push_back('\'');
        return quoted;
    }

    // Colour and charset identifiers stand for numbers; either form is the same value.
    static std::string Identifier(const std::string& name) {
        static const std::map<std::string, std::string> numbers = {
            {"clBtnFace", "-16777201"}, {"clWindowText", "-16777208"}, {"DEFAULT_CHARSET", "1"}};
        const auto found = numbers.find(name);
        // Names not in the map, such as the event handler Button1Click, pass through unchanged.
        return found == numbers.end() ? name : found->second;
    }

    // Consumes one type byte and the whole value after it, calling itself for list items. The
    // bytes 1, 6, 5, Memo1, 0 give ('Memo1').
    std::string Value() {
        const uint8_t type = Byte();
        switch (type) {
            case 1: {  // list
                std::string list(1, '(');
                for (bool first = true; Peek() != 0; first = false) {
                    if (!first) list.push_back(' ');
                    list.append(Value());
                }
                // Steps over the zero that ended the loop; Peek has already checked that it is
                // there.
                ++at_;
                list.push_back(')');
                return list;
            }
            // The three integer widths give the same text for the same number, so the table
            // needn't know which was stored. 201 needs two bytes, since 0xC9 alone would read as
            // -55.
            case 2:
                return std::to_string(Little(1));
            case 3:
                return std::to_string(Little(2));
            case 4:
                return std::to_string(Little(4));
            case 6:
                return Quoted(Short());
            case 7:
                return Identifier(Short());
            case 8:
                return "False";
            case 9:
                return "True";
            case 11: {  // set
                std::string set(1, '[');
                for (std::string item = Short(); !item.empty(); item = Short()) {
                    // A size above 1 means an item already follows the bracket; an empty set stays
                    // [].
                    if (set.size() > 1) set.append(", ");
                    set.append(item);
                }
                set.push_back(']');
                return set;
            }
            case 12:
                // A negative length converts to a huge count, which Take rejects.
                return Quoted(Take(static_cast<std::size_t>(Little(4))));
            default:
                // The position is already past the type byte, hence the minus one.
                throw std::runtime_error("value type " + std::to_string(type) + " at " +
                                         std::to_string(at_ - 1));
        }
    }

    // Layout: class name, name, properties up to a zero byte, then child components up to a second
    // zero byte.
    void ReadComponent(std::vector<Component>& components) {
        // A first byte of 0xF0 or more is refused here, before Short could take it for a name
        // length of 240 to 255.
        if ((Peek() & 0xF0) == 0xF0) throw std::runtime_error("a component with flags");
        Component component;
        component.className = Short();
        component.name = Short();
        while (Peek() != 0) {
            const std::string property = Short();
            // The value is read even for a repeated name; emplace then keeps the first one and
            // reports the clash.
            if (!component.properties.emplace(property, Value()).second)
                throw std::runtime_error(property + " stored twice in " + component.name);
        }
        ++at_;
        // Added before its children are read, so a parent precedes them and the list follows
        // stream order, as the expected table does.
        components.push_back(std::move(component));
        while (Peek() != 0) ReadComponent(components);
        ++at_;
    }

    std::span<const uint8_t> bytes_;
    // Index of the next unread byte; it is advanced only after a bounds check.
    std::size_t at_ = 0;
};

// The form's table, component by component in the order of creation.
const std::vector<Component> ExpectedForm = {
    {"TForm1",
     "Form1",
     {{"Left", "201"},
      {"Top", "170"},
      {"Width", "783"},
      {"Height", "540"},
      {"Caption", "'Form1'"},
      {"Color", "-16777201"},
      {"Font.Charset", "1"},
      {"Font.Color", "-16777208"},
      {"Font.Height", "-11"},
      {"Font.Name", "'MS Sans Serif'"},
      {"Font.Style", "[]"},
      {"OldCreateOrder", "False"},
      {"PixelsPerInch", "96"},
      {"TextHeight", "13"}}},
    {"TEdit",
     "Edit1",
     {{"Left", "112"},
      {"Top", "112"},
      {"Width", "121"},
      {"Height", "21"},
      {"TabOrder", "0"},
      {"Text", "'Edit1'"}}},
    {"TButton",
     "Button1",
     {{"Left", "120"},
      {"Top", "64"},
      {"Width", "75"},
      {"Height", "25"},
      {"TabOrder", "1"},
      {"Caption", "'Button1'"},
      {"OnClick", "Button1Click"}}},
    {"TEdit",
     "Edit2",
     {{"Left", "112"},
      {"Top", "144"},
      {"Width", "121"},
      {"Height", "21"},
      {"TabOrder", "2"},
      {"Text", "'Edit2'"}}},
    {"TEdit",
     "Edit3",
     {{"Left", "112"},
      {"Top", "176"},
      {"Width", "121"},
      {"Height", "21"},
      {"TabOrder", "3"},
      {"Text", "'Edit3'"}}},
    {"TMemo",
     "Memo1",
     {{"Left", "288"},
      {"Top", "128"},
      {"Width", "201"},
      {"Height", "225"},
      {"TabOrder", "4"},
      {"Lines.Strings", "('Memo1')"}}},
    {"TTimer",
     "Timer1",
     {{"Left", "328"}, {"Top", "40"}, {"Interval", "50"}, {"OnTimer", "Timer1Timer"}}},
};

// Empty both when the executable can't be loaded and when it has no such resource.
std::optional<std::vector<uint8_t>> FormResource() {
    const win32::UniqueModule module(LoadLibraryExA(win32::PathBeside("blockpeek.exe").c_str(),
                                                    nullptr, LOAD_LIBRARY_AS_DATAFILE));
    if (!module) return std::nullopt;
    std::optional<std::vector<uint8_t>> copy;
    if (HRSRC found = FindResourceA(module.get(), "TFORM1", MAKEINTRESOURCEA(10))) {  // RT_RCDATA
        const auto* bytes =
            static_cast<const uint8_t*>(LockResource(LoadResource(module.get(), found)));
        // Copied because the resource memory is valid only while the module stays loaded, and the
        // module is local to this function.
        copy.emplace(bytes, bytes + SizeofResource(module.get(), found));
    }
    return copy;
}

TEST(ViewerFormDescription, HoldsTheSixComponentsInOrderWithExactlyTheirTableProperties) {
    const auto stream = FormResource();
    ASSERT_TRUE(stream.has_value()) << "no RT_RCDATA resource TFORM1 in blockpeek.exe";
    std::vector<Component> components;
    try {
        components = StreamReader(*stream).ReadAll();
    } catch (const std::exception& error) {
        FAIL() << "unreadable form stream: " << error.what();
    }
    // Stops the test on a mismatch, so the loop can index both lists with the same i.
    ASSERT_EQ(components.size(), ExpectedForm.size());
    for (std::size_t i = 0; i < components.size(); ++i) {
        SCOPED_TRACE(ExpectedForm[i].name);
        EXPECT_EQ(components[i].className, ExpectedForm[i].className);
        EXPECT_EQ(components[i].name, ExpectedForm[i].name);
        // Whole maps are compared, so a missing, extra or changed property fails.
        EXPECT_EQ(components[i].properties, ExpectedForm[i].properties);
    }
}

}  // namespace
