#include "vcl/form_text_parser.h"

#include <cctype>
#include <limits>
#include <string>

#include "vcl/exception.h"

namespace vcl {
namespace {

bool IsIdentStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_';
}
bool IsIdentChar(char c) { return IsIdentStart(c) || std::isdigit(static_cast<unsigned char>(c)) != 0; }

bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

class TextParser {
public:
    explicit TextParser(std::string_view text) : text_(text) {}

    FormObject ParseDocument() {
        SkipSpace();
        FormObject root = ParseObject(1);
        SkipSpace();
        if (!AtEnd()) Fail("text after the final 'end'");
        return root;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        std::size_t line = 1, column = 1;
        for (std::size_t i = 0; i < position_ && i < text_.size(); ++i) {
            if (text_[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        throw EParserError("line " + std::to_string(line) + ", column " + std::to_string(column) +
                           ": " + what);
    }

    bool AtEnd() const { return position_ >= text_.size(); }
    char Peek() const { return AtEnd() ? '\0' : text_[position_]; }

    std::string Found() const {
        if (AtEnd()) return "the end of the text";
        return std::string("'") + Peek() + "'";
    }

    void SkipSpace() {
        while (!AtEnd() && std::isspace(static_cast<unsigned char>(Peek())) != 0) ++position_;
    }

    void Expect(char c) {
        SkipSpace();
        if (Peek() != c) Fail(std::string("expected '") + c + "', found " + Found());
        ++position_;
    }

    // A bare word; with dots allowed it is a dotted name ("Font.Height").
    std::string Word(bool dotted, const char* what) {
        SkipSpace();
        if (!IsIdentStart(Peek())) Fail(std::string("expected ") + what + ", found " + Found());
        const std::size_t start = position_;
        while (!AtEnd() && (IsIdentChar(Peek()) || (dotted && Peek() == '.' &&
                                                     position_ + 1 < text_.size() &&
                                                     IsIdentStart(text_[position_ + 1])))) {
            ++position_;
        }
        return std::string(text_.substr(start, position_ - start));
    }

    std::string PeekWord() {
        SkipSpace();
        const std::size_t saved = position_;
        std::string word = IsIdentStart(Peek()) ? Word(false, "a word") : std::string();
        position_ = saved;
        return word;
    }

    void CheckDepth(int depth) const {
        if (depth > 64) Fail("nesting deeper than 64 levels");
    }

    FormObject ParseObject(int depth) {
        CheckDepth(depth);
        FormObject object;
        const std::string keyword = Word(false, "'object', 'inherited' or 'inline'");
        if (SameWord(keyword, "inherited")) {
            object.flags = kFlagInherited;
        } else if (SameWord(keyword, "inline")) {
            object.flags = kFlagInline;
        } else if (!SameWord(keyword, "object")) {
            Fail("expected 'object', 'inherited' or 'inline', found '" + keyword + "'");
        }
        std::string first = Word(false, "a component name or class");
        SkipSpace();
        if (Peek() == ':') {
            ++position_;
            object.name = std::move(first);
            object.className = Word(false, "a class name");
        } else {
            object.className = std::move(first);
        }
        SkipSpace();
        if (Peek() == '[') {
            ++position_;
            SkipSpace();
            object.childPosition = Integer();
            object.flags = static_cast<std::uint8_t>(object.flags | kFlagChildPosition);
            Expect(']');
        }
        for (;;) {
            const std::string word = PeekWord();
            if (word.empty()) Fail("expected a property, a component or 'end', found " + Found());
            if (SameWord(word, "end")) {
                Word(false, "'end'");
                return object;
            }
            if (SameWord(word, "object") || SameWord(word, "inherited") || SameWord(word, "inline")) {
                object.children.push_back(ParseObject(depth + 1));
                continue;
            }
            if (!object.children.empty()) {
                Fail("property '" + word + "' after a component; properties come first");
            }
            FormProperty property;
            property.name = Word(true, "a property name");
            Expect('=');
            property.value = Value(depth + 1);
            object.properties.push_back(std::move(property));
        }
    }

    std::int64_t Integer() {
        const bool negative = Peek() == '-';
        if (negative) ++position_;
        std::uint64_t magnitude = 0;
        const std::uint64_t limit =
            negative ? std::uint64_t{1} << 63 : std::uint64_t{std::numeric_limits<std::int64_t>::max()};
        int base = 10;
        if (Peek() == '$') {
            base = 16;
            ++position_;
        }
        const std::size_t start = position_;
        for (int digit; (digit = HexDigit(Peek())) >= 0 && digit < base; ++position_) {
            const auto d = static_cast<std::uint64_t>(digit);
            if (magnitude > (limit - d) / static_cast<std::uint64_t>(base)) {
                Fail("integer out of range");
            }
            magnitude = magnitude * static_cast<std::uint64_t>(base) + d;
        }
        if (position_ == start) Fail("expected digits, found " + Found());
        if (Peek() == '.' || Peek() == 'e' || Peek() == 'E') {
            Fail("floating-point values are not supported by this converter");
        }
        if (IsIdentChar(Peek())) Fail("unexpected " + Found() + " in a number");
        return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    }

    // One run of adjacent quoted pieces and #codes.
    void StringPieces(std::u32string& out) {
        bool any = false;
        for (;;) {
            if (Peek() == '\'') {
                ++position_;
                for (;;) {
                    if (AtEnd() || Peek() == '\n' || Peek() == '\r') Fail("unterminated string");
                    const char c = text_[position_++];
                    if (c == '\'') {
                        if (Peek() != '\'') break;
                        ++position_;
                    }
                    out.push_back(static_cast<unsigned char>(c));
                }
            } else if (Peek() == '#') {
                ++position_;
                const std::int64_t code = Integer();
                if (code < 0 || code > 0xFFFF) Fail("character code out of range");
                out.push_back(static_cast<char32_t>(code));
            } else {
                break;
            }
            any = true;
        }
        if (!any) Fail("expected a string, found " + Found());
    }

    FormValue StringValue() {
        std::u32string codes;
        StringPieces(codes);
        for (;;) {
            SkipSpace();
            if (Peek() != '+') break;
            ++position_;
            SkipSpace();
            StringPieces(codes);
        }
        bool wide = false;
        for (char32_t c : codes) wide = wide || c > 0xFF;
        if (wide) {
            std::u16string units;
            for (char32_t c : codes) units.push_back(static_cast<char16_t>(c));
            return FormValue::WideString(std::move(units));
        }
        std::string bytes;
        for (char32_t c : codes) bytes.push_back(static_cast<char>(static_cast<unsigned char>(c)));
        return FormValue::String(std::move(bytes));
    }

    FormValue Value(int depth) {
        CheckDepth(depth);
        SkipSpace();
        const char c = Peek();
        if (c == '\'' || c == '#') return StringValue();
        if (c == '-' || c == '$' || std::isdigit(static_cast<unsigned char>(c)) != 0) {
            return FormValue::Integer(Integer());
        }
        if (c == '[') {
            ++position_;
            std::vector<std::string> members;
            SkipSpace();
            if (Peek() != ']') {
                for (;;) {
                    members.push_back(Word(false, "a set member"));
                    SkipSpace();
                    if (Peek() != ',') break;
                    ++position_;
                }
            }
            Expect(']');
            return FormValue::Set(std::move(members));
        }
        if (c == '(') {
            ++position_;
            std::vector<FormValue> items;
            for (;;) {
                SkipSpace();
                if (Peek() == ')') break;
                if (AtEnd()) Fail("unterminated list");
                items.push_back(Value(depth + 1));
            }
            ++position_;
            return FormValue::List(std::move(items));
        }
        if (c == '{') {
            ++position_;
            std::vector<std::uint8_t> bytes;
            for (;;) {
                SkipSpace();
                if (Peek() == '}') break;
                const int high = HexDigit(Peek());
                if (high < 0) Fail("expected a hex digit or '}', found " + Found());
                ++position_;
                const int low = HexDigit(Peek());
                if (low < 0) Fail("binary data must have an even number of hex digits");
                ++position_;
                bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
            }
            ++position_;
            return FormValue::Binary(std::move(bytes));
        }
        if (c == '<') Fail("collections are not supported by this converter");
        if (IsIdentStart(c)) {
            std::string word = Word(true, "a value");
            if (SameWord(word, "True")) return FormValue::Boolean(true);
            if (SameWord(word, "False")) return FormValue::Boolean(false);
            if (SameWord(word, "nil")) return FormValue{};
            return FormValue::Ident(std::move(word));
        }
        Fail("expected a value, found " + Found());
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

}  // namespace

FormObject ParseTextForm(std::string_view text) { return TextParser(text).ParseDocument(); }

}  // namespace vcl
