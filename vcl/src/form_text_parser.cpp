/*
 * Parses the text version of a form into a tree of FormObject values, by recursive descent over a
 * single position in the text. ParseDocument refuses byte order marks and binary forms, then
 * ParseObject reads one component with its properties and, by calling itself, its children, while
 * Value picks a parser from the first character of a value. PeekWord looks ahead without
 * consuming, so that the loops can choose between an end, a child and a property. Names, depths
 * and indexes are held to what the binary stream can store. The first error ends parsing with an
 * EParserError that gives line and column.
 */
#include "vcl/form_text_parser.h"

#include <cctype>
#include <limits>
#include <memory>
#include <string>

#include "vcl/exception.h"

namespace vcl {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// The cast is needed because isalpha is undefined for a negative char. Digits are left out: they
// may continue a word but not begin it.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || IsDigit(c); }

// Ignores case, so OBJECT, Object and object are the same keyword.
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

// The -1 ends digit loops: it covers the '\0' that Peek gives at the end of the text as well as
// other characters.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string Hex(unsigned char byte) {
    static const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[byte >> 4] + digits[byte & 0x0F];
}

// Where a component began and where its 'end' stood, for saying which one is left open.
struct ObjectSpan {
    std::string what;  // "object Button1"
    // Both are offsets into the text; they are turned into columns when an error has to be
    // explained.
    std::size_t begin = 0;
    std::size_t end = 0;
    std::unique_ptr<ObjectSpan> lastChild;  // only the last: an 'end' missing earlier shows there
};

// Keeps a view of the caller's text, which must outlive the parser. The strings in the result are
// copies.
class TextParser {
public:
    explicit TextParser(std::string_view text) : text_(text) {}

    FormObject ParseDocument() {
        // These tests come first because such bytes would otherwise be reported as a missing
        // keyword, which does not say what is wrong with the input.
        if (StartsWith("\xEF\xBB\xBF")) {
            FailAt(0,
                   "the text begins with a UTF-8 byte order mark; a text form is 8-bit text "
                   "without one");
        }
        if (StartsWith("\xFF\xFE") || StartsWith("\xFE\xFF")) {
            FailAt(0, "the text begins with a UTF-16 byte order mark; a text form is 8-bit text");
        }
        // "TPF0" begins a bare stream; 0xFF 0x0A begins the resource header of a form file.
        if (StartsWith("TPF0") || StartsWith("\xFF\x0A")) {
            FailAt(0, "this is a binary form, not a text form");
        }
        SkipSpace();
        ObjectSpan span;
        FormObject root = ParseObject(1, span);
        SkipSpace();
        // White space may follow the root's 'end'; a second root or stray text may not.
        if (!AtEnd()) Fail("text after the final 'end'");
        return root;
    }

private:
    bool StartsWith(std::string_view prefix) const {
        // substr cuts the length to what is there, so a text shorter than the prefix compares
        // unequal without a range error.
        return text_.substr(0, prefix.size()) == prefix;
    }

    // Lines end at LF, CR LF or a lone CR; columns count bytes from 1.
    std::pair<std::size_t, std::size_t> LineAndColumn(std::size_t offset) const {
        // Counts from the start of the text at each call, which is acceptable because positions
        // are worked out for error messages.
        std::size_t line = 1, column = 1;
        for (std::size_t i = 0; i < offset && i < text_.size(); ++i) {
            const char c = text_[i];
            if (c == '\r' && i + 1 < text_.size() && text_[i + 1] == '\n') continue;
            if (c == '\n' || c == '\r') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        return {line, column};
    }

    std::string Where(std::size_t offset) const {
        const auto [line, column] = LineAndColumn(offset);
        return "line " + std::to_string(line) + ", column " + std::to_string(column);
    }

    [[noreturn]] void FailAt(std::size_t offset, const std::string& what) const {
        throw EParserError(Where(offset) + ": " + what);
    }
    [[noreturn]] void Fail(const std::string& what) const { FailAt(position_, what); }

    bool AtEnd() const { return position_ >= text_.size(); }
    // Gives '\0' at the end, so callers can compare without a bounds check. A NUL byte in the text
    // looks the same; AtEnd tells the two apart.
    char Peek() const { return AtEnd() ? '\0' : text_[position_]; }

    // What stands at the current place, for "expected ..., found ..."; bytes that would not
    // show (controls, NUL, 8-bit bytes) are named by their value.
    std::string Found() const {
        if (AtEnd()) return "the end of the text";
        const auto byte = static_cast<unsigned char>(Peek());
        if (byte > 0x20 && byte < 0x7F) return std::string("'") + Peek() + "'";
        return "byte " + Hex(byte);
    }

    // Line breaks count as white space, so the layout of the text carries no meaning for parsing.
    void SkipSpace() {
        while (!AtEnd() && std::isspace(static_cast<unsigned char>(Peek())) != 0) ++position_;
    }

    // At the end of the text Peek gives '\0', which does not match, and the message then names the
    // end of the text.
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
        // A dot is taken when a letter or underscore follows: "Font.Height" is one word, while in
        // "Font.1" the word ends before the dot.
        while (!AtEnd() &&
               (IsIdentChar(Peek()) || (dotted && Peek() == '.' && position_ + 1 < text_.size() &&
                                        IsIdentStart(text_[position_ + 1])))) {
            ++position_;
        }
        return std::string(text_.substr(start, position_ - start));
    }

    // A word that the stream keeps as a short string is refused where it stands when the
    // stream cannot hold it.
    void CheckLength(std::size_t start, const std::string& word, const char* what,
                     std::size_t limit = MaxShortString) const {
        if (word.size() <= limit) return;
        std::string why = "a name holds at most " + std::to_string(limit);
        if (limit == MaxClassName) {
            why = "a class name holds at most " + std::to_string(limit) +
                  " (the length byte of a longer one would read as the prefix byte of a "
                  "component header)";
        }
        FailAt(start,
               std::string(what) + " of " + std::to_string(word.size()) + " characters; " + why);
    }

    // Space is skipped before start is noted, so that a length error points at the word itself.
    // Word alone sets no limit; callers that bypass Name call CheckLength.
    std::string Name(bool dotted, const char* what) {
        SkipSpace();
        const std::size_t start = position_;
        std::string word = Word(dotted, what);
        CheckLength(start, word, what);
        return word;
    }

    // Leaves the position on the first character of the word, past any white space; ParseObject
    // relies on that when it records where 'end' stands. An empty result means that no word begins
    // here.
    std::string PeekWord() {
        SkipSpace();
        const std::size_t saved = position_;
        std::string word = IsIdentStart(Peek()) ? Word(false, "a word") : std::string();
        position_ = saved;
        return word;
    }

    // Bounds the recursion through ParseObject, Value and Collection.
    void CheckDepth(int depth) const {
        if (depth > MaxFormNesting) {
            Fail("nesting deeper than " + std::to_string(MaxFormNesting) + " levels");
        }
    }

    // The end of the text inside `open`. Its own 'end' is missing, or one of the components
    // closed inside it took that 'end' for its own: then that component's 'end' stands in
    // another column than its keyword, and the deepest such one is named.
    [[noreturn]] void NotClosed(const ObjectSpan& open) const {
        // Suppose the form begins in column 1 and Button1 in column 3 without an 'end' of its own.
        // The form's 'end' in column 1 then closes Button1, the form stays open, and the differing
        // columns make Button1 the one named.
        const ObjectSpan* culprit = &open;
        for (const ObjectSpan* child = open.lastChild.get(); child != nullptr;
             child = child->lastChild.get()) {
            if (LineAndColumn(child->end).second != LineAndColumn(child->begin).second)
                culprit = child;
        }
        Fail(culprit->what + " (begun at " + Where(culprit->begin) +
             ") is not closed: expected 'end', found the end of the text");
    }

    // Levels are counted as the reader counts them (form_stream.h), so that what is accepted
    // here reads back from the stream.
    FormObject ParseObject(int depth, ObjectSpan& span) {
        CheckDepth(depth);
        FormObject object;
        SkipSpace();
        // Noted before the keyword is read, so that later messages can say where the component
        // began.
        span.begin = position_;
        const std::string keyword = Word(false, "'object', 'inherited' or 'inline'");
        if (SameWord(keyword, "inherited")) {
            object.flags = FlagInherited;
        } else if (SameWord(keyword, "inline")) {
            object.flags = FlagInline;
        } else if (!SameWord(keyword, "object")) {
            FailAt(span.begin,
                   "expected 'object', 'inherited' or 'inline', found '" + keyword + "'");
        }
        SkipSpace();
        // Whether the first word is a name or a class shows only when a ':' follows, as in "object
        // Button1: TButton" against "object TButton". The length check waits for that, since the
        // two have different limits.
        const std::size_t firstAt = position_;
        std::string first = Word(false, "a component name or class");
        SkipSpace();
        if (Peek() == ':') {
            ++position_;
            CheckLength(firstAt, first, "a component name");
            object.name = std::move(first);
            SkipSpace();
            const std::size_t classAt = position_;
            object.className = Word(false, "a class name");
            // Both forms of the header hold the class name to the lower limit of the two.
            CheckLength(classAt, object.className, "a class name", MaxClassName);
        } else {
            CheckLength(firstAt, first, "a class name", MaxClassName);
            object.className = std::move(first);
        }
        std::string lowered;
        for (char c : keyword)
            lowered.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        span.what = object.name.empty() ? "unnamed " + lowered + " " + object.className
                                        : lowered + " " + object.name;
        SkipSpace();
        if (Peek() == '[') {
            CheckDepth(depth + 1);  // the child position is a value of this component
            ++position_;
            SkipSpace();
            object.childPosition = Integer();
            // Set together with the position; the other flags come from the keyword. Expect skips
            // any space before the bracket.
            object.flags = static_cast<std::uint8_t>(object.flags | FlagChildPosition);
            Expect(']');
        }
        for (;;) {
            // A look ahead only: the word is consumed by the branch that it selects.
            const std::string word = PeekWord();
            if (word.empty()) {
                // Text that ends while a component is open gets the explanation worked out from
                // the columns, not a plain "expected" message.
                if (AtEnd()) NotClosed(span);
                Fail("expected a property, a component or 'end', found " + Found());
            }
            if (SameWord(word, "end")) {
                span.end = position_;
                Word(false, "'end'");
                return object;
            }
            // Tested before properties, so these words and 'end' cannot open a property name.
            if (SameWord(word, "object") || SameWord(word, "inherited") ||
                SameWord(word, "inline")) {
                auto child = std::make_unique<ObjectSpan>();
                object.children.push_back(ParseObject(depth + 1, *child));
                // Attached after the child has been closed, so its end offset is set. An earlier
                // child is dropped, as NotClosed follows the last one.
                span.lastChild = std::move(child);
                continue;
            }
            // The stream stores the properties of a component before its children, so the text has
            // to keep that order.
            if (!object.children.empty()) {
                Fail("property '" + word + "' after a component; properties come first");
            }
            object.properties.push_back(Property(depth + 1));
        }
    }

    // The name may be dotted, and the value is checked at the depth that the caller passes, one
    // below the owner.
    FormProperty Property(int valueDepth) {
        FormProperty property;
        property.name = Name(true, "a property name");
        Expect('=');
        property.value = Value(valueDepth);
        return property;
    }

    // Reads an optional '-', an optional '$' for hexadecimal, then the digits, so "-$10" is -16.
    // It does not skip leading space; callers do that.
    std::int64_t Integer() {
        const std::size_t numberAt = position_;
        const bool negative = Peek() == '-';
        if (negative) ++position_;
        std::uint64_t magnitude = 0;
        // The negative side reaches one further, to 2^63, so that the smallest 64-bit integer can
        // be written.
        const std::uint64_t limit = negative
                                        ? std::uint64_t{1} << 63
                                        : std::uint64_t{std::numeric_limits<std::int64_t>::max()};
        int base = 10;
        if (Peek() == '$') {
            base = 16;
            ++position_;
        }
        const std::size_t start = position_;
        // HexDigit also accepts letters, and digit < base stops at them in a decimal number.
        for (int digit; (digit = HexDigit(Peek())) >= 0 && digit < base; ++position_) {
            const auto d = static_cast<std::uint64_t>(digit);
            // Tests before multiplying, so nothing overflows. With the limit 9223372036854775807
            // and 922337203685477580 read so far, a 7 passes, because (limit - 7) / 10 is that
            // same number; an 8 gives one less and fails.
            if (magnitude > (limit - d) / static_cast<std::uint64_t>(base)) {
                Fail("integer out of range");
            }
            magnitude = magnitude * static_cast<std::uint64_t>(base) + d;
        }
        // Catches a lone "-" or "$".
        if (position_ == start) Fail("expected digits, found " + Found());
        // Number takes real numbers before it gets here, so this meets a fraction where an integer
        // is required, such as an index or a character code.
        if (Peek() == '.') FailAt(numberAt, "expected an integer, found a floating-point number");
        if (IsIdentChar(Peek())) Fail("unexpected " + Found() + " in a number");
        // Negated while unsigned: for 2^63 a signed negation would overflow, whereas 0 - 2^63 has
        // the bits of the smallest integer.
        return negative ? static_cast<std::int64_t>(0 - magnitude)
                        : static_cast<std::int64_t>(magnitude);
    }

    // Returns its argument unchanged when no digit stands there; callers compare the two to learn
    // whether there were any.
    std::size_t DigitsFrom(std::size_t at) const {
        while (at < text_.size() && IsDigit(text_[at])) ++at;
        return at;
    }

    // An integer, or a floating-point number when a '.' or an exponent follows the digits
    // ("0.5", "1000.000000000000000000", "1E15", "-1.5E-3"): stored as an Extended value.
    FormValue Number() {
        // Looks ahead with its own offset and leaves position_ alone until a real number is
        // certain. Otherwise Integer reads the same text again from the start, sign included.
        const std::size_t start = position_;
        std::size_t at = start + (Peek() == '-' ? 1 : 0);
        // A '$' means hexadecimal, where 'E' is a digit and not an exponent, so such a number goes
        // straight to Integer.
        if (at < text_.size() && text_[at] != '$') {
            const std::size_t integerEnd = DigitsFrom(at);
            bool real = false;
            bool anyDigit = integerEnd > at;
            at = integerEnd;
            if (at < text_.size() && text_[at] == '.') {
                const std::size_t fractionEnd = DigitsFrom(at + 1);
                // Digits on either side of the dot will do, as in "-.5". With none at all, Integer
                // reports the missing digits.
                anyDigit = anyDigit || fractionEnd > at + 1;
                real = true;
                at = fractionEnd;
            }
            if (anyDigit && at < text_.size() && (text_[at] == 'e' || text_[at] == 'E')) {
                std::size_t exponent = at + 1;
                if (exponent < text_.size() && (text_[exponent] == '-' || text_[exponent] == '+')) {
                    ++exponent;
                }
                // An 'E' counts as an exponent when digits follow it. In "1E" it does not, so
                // Integer reads the 1 and then rejects the letter.
                if (DigitsFrom(exponent) > exponent) {
                    real = true;
                    at = DigitsFrom(exponent);
                }
            }
            if (real && anyDigit) {
                const std::string_view token = text_.substr(start, at - start);
                const std::optional<Extended> value = ExtendedFromDecimal(token);
                if (!value) {
                    FailAt(start, std::string(token) +
                                      " is beyond the range of a floating-point "
                                      "value (about 3.6E-4951 to 1.2E4932)");
                }
                position_ = at;
                if (IsIdentChar(Peek())) {
                    const char suffix =
                        static_cast<char>(std::tolower(static_cast<unsigned char>(Peek())));
                    // A single letter with no further word character after it, as in "1.5s", gets
                    // the specific message; "1.5sec" gets the general one below.
                    const bool typeSuffix =
                        (suffix == 's' || suffix == 'c' || suffix == 'd') &&
                        (position_ + 1 >= text_.size() || !IsIdentChar(text_[position_ + 1]));
                    if (typeSuffix) {
                        Fail(
                            "floating-point values with a type suffix ('s' single, 'c' currency, "
                            "'d' date) are not supported by this converter");
                    }
                    Fail("unexpected " + Found() + " in a number");
                }
                return FormValue::Real(*value);
            }
        }
        return FormValue::Integer(Integer());
    }

    // One run of adjacent quoted pieces and #codes.
    void StringPieces(std::u32string& out) {
        // Records that a piece was seen, since the empty string '' adds nothing to out and is
        // still a valid string.
        bool any = false;
        for (;;) {
            if (Peek() == '\'') {
                ++position_;
                for (;;) {
                    // A quoted piece must close on its own line; longer strings are continued with
                    // '+'.
                    if (AtEnd() || Peek() == '\n' || Peek() == '\r') Fail("unterminated string");
                    const char c = text_[position_++];
                    if (c == '\'') {
                        // A doubled quote stands for one quote: 'it''s' gives it's. The second is
                        // skipped and the first is stored, while a quote without a partner ends
                        // the piece.
                        if (Peek() != '\'') break;
                        ++position_;
                    }
                    // Through unsigned char, a byte such as 0xE9 becomes 233; a signed char would
                    // turn into a huge code.
                    out.push_back(static_cast<unsigned char>(c));
                }
            } else if (Peek() == '#') {
                ++position_;
                // Integer handles the '$', so #65 and #$41 both give the letter A.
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
        // Codes are gathered in 32-bit form first, because the choice between a narrow and a wide
        // string depends on the whole text.
        std::u32string codes;
        StringPieces(codes);
        for (;;) {
            SkipSpace();
            // Runs on separate lines are joined by '+'. Without it the value ends here, which is
            // what keeps neighbouring strings in a list apart.
            if (Peek() != '+') break;
            ++position_;
            SkipSpace();
            StringPieces(codes);
        }
        // One code above 0xFF makes the entire value wide: 'A'#1089 becomes the units 0x41 and
        // 0x441. Bytes are widened by number, with no code page applied. If all codes fit in a
        // byte, the value is a String.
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

    //   < item [index] property* end ... >
    FormValue Collection(int depth) {
        // Kept for the message when '>' is missing.
        const std::size_t begin = position_;
        ++position_;  // '<'
        FormValue collection;
        collection.kind = FormValue::Kind::Collection;
        for (;;) {
            SkipSpace();
            if (Peek() == '>') {
                ++position_;
                return collection;
            }
            if (AtEnd()) {
                Fail("collection (begun at " + Where(begin) +
                     ") is not closed: expected 'item' or '>', found the end of the text");
            }
            const std::size_t itemBegin = position_;
            const std::string word = PeekWord();
            // PeekWord gives an empty word in front of a symbol, which fails this test too; the
            // message then shows the symbol instead.
            if (!SameWord(word, "item")) {
                Fail("expected 'item' or '>', found " +
                     (word.empty() ? Found() : "'" + word + "'"));
            }
            Word(false, "'item'");
            CollectionItem item;
            SkipSpace();
            if (Peek() == '[') {
                // The check is made here because the index is read by Integer directly and not
                // through Value.
                CheckDepth(depth + 1);  // the index is a value of the item
                ++position_;
                SkipSpace();
                const std::size_t indexAt = position_;
                const std::int64_t index = Integer();
                // The stream tells an index from the item's properties by Int8 to Int32 only.
                if (index < std::numeric_limits<std::int32_t>::min() ||
                    index > std::numeric_limits<std::int32_t>::max()) {
                    FailAt(indexAt, "an item index must fit in 32 bits");
                }
                item.index = index;
                Expect(']');
            }
            for (;;) {
                const std::string next = PeekWord();
                if (next.empty()) {
                    if (AtEnd()) {
                        Fail("item (begun at " + Where(itemBegin) +
                             ") is not closed: expected 'end', found the end of the text");
                    }
                    Fail("expected an item property or 'end', found " + Found());
                }
                if (SameWord(next, "end")) {
                    // This 'end' closes the item, not the component around the collection; the
                    // enclosing loop goes on to look for another item or '>'.
                    Word(false, "'end'");
                    break;
                }
                // One level below the collection, the same count that the stream reader uses for
                // item properties.
                item.properties.push_back(Property(depth + 1));
            }
            collection.collection.push_back(std::move(item));
        }
    }

    // The first character decides the kind, and no two branches share one. Depth is checked after
    // the white space, so the message points at the value.
    FormValue Value(int depth) {
        SkipSpace();
        CheckDepth(depth);
        const char c = Peek();
        if (c == '\'' || c == '#') return StringValue();
        if (c == '-' || c == '$' || IsDigit(c)) return Number();
        if (c == '[') {
            ++position_;
            std::vector<std::string> members;
            SkipSpace();
            // "[]" is an empty set. After a comma another member is required, so "[a,]" fails in
            // Name.
            if (Peek() != ']') {
                for (;;) {
                    members.push_back(Name(false, "a set member"));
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
            // Items are separated by white space alone, and may themselves be lists one level
            // deeper.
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
                // Space is skipped between pairs but not inside one: "0A FF" is two bytes, "0 A"
                // is an error. At the end of the text HexDigit gives -1, so the loop stops with a
                // message.
                const int high = HexDigit(Peek());
                if (high < 0) Fail("expected a hex digit or '}', found " + Found());
                ++position_;
                const int low = HexDigit(Peek());
                if (low < 0) Fail("binary data must have an even number of hex digits");
                ++position_;
                // For "1F" this is 1 * 16 + 15, or 31.
                bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
            }
            ++position_;
            return FormValue::Binary(std::move(bytes));
        }
        if (c == '<') return Collection(depth);
        if (IsIdentStart(c)) {
            // Dots are allowed, so a qualified identifier stays one word. True, False and nil are
            // recognised in any case and become their own kinds; the spelling of other words is
            // kept.
            std::string word = Name(true, "an identifier");
            if (SameWord(word, "True")) return FormValue::Boolean(true);
            if (SameWord(word, "False")) return FormValue::Boolean(false);
            if (SameWord(word, "nil")) return FormValue{};
            return FormValue::Ident(std::move(word));
        }
        Fail("expected a value, found " + Found());
    }

    std::string_view text_;
    // Moves forward except in PeekWord, which puts it back.
    std::size_t position_ = 0;
};

}  // namespace

// A parser serves for one text; the result does not refer to it or to the text.
FormObject ParseTextForm(std::string_view text) { return TextParser(text).ParseDocument(); }

}  // namespace vcl
