/*
 * Recursive descent over one text: Value looks at the next character and hands over to the method
 * for that kind of value, and Object and Array call Value again for what they hold. The methods
 * share a read position that moves forward through the text, and a false return unwinds the whole
 * descent, with the reason kept in the reader. Document turns the outcome into a result, and
 * ReadJson builds a fresh reader for each text. The lookups at the end walk the finished tree and
 * need no reader.
 */
#include "json_reader.h"

#include <cstdlib>

namespace {

// Holds a view of the text, so the caller's characters must outlive the reader. The position is
// not rewound, so one reader serves one Document call.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    // Both ways to fail end in the last return. For "1 2", Value stops at offset 1, SkipSpace
    // moves to 2, and the result is "at 2: text after the document".
    result::Result<JsonValue> Document() {
        JsonValue value;
        if (Value(value, 0)) {
            SkipSpace();
            if (at_ == text_.size()) return value;
            Fail("text after the document");
        }
        return result::Failure("at " + std::to_string(failedAt_) + ": " + why_);
    }

private:
    static constexpr int DeepestNesting = 64;

    // Keeps the first reason and its offset; later calls change neither. Reasons must not be
    // empty, since an empty why_ means that nothing has failed yet. Returning false lets callers
    // write "return Fail(...)".
    bool Fail(const char* why) {
        if (why_.empty()) {
            why_ = why;
            failedAt_ = at_;
        }
        return false;
    }
    void SkipSpace() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }
    bool Take(char c) {
        SkipSpace();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    // Looks at no character past the word: "nullx" passes here and fails in the caller, which
    // finds the x where it expects a comma, a bracket or the end.
    bool Word(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) return Fail("an unknown word");
        at_ += word.size();
        return true;
    }

    // Expects a freshly made value: null leaves the kind at its default, and String appends to the
    // text already there.
    bool Value(JsonValue& value, int depth) {
        // Bounds the recursion, and so the stack that a text can use. The document is at depth 0,
        // so values down to depth 64 are read and one at 65 is refused.
        if (depth > DeepestNesting) return Fail("nested too deeply");
        SkipSpace();
        if (at_ == text_.size()) return Fail("the text ends where a value should be");
        const char c = text_[at_];
        if (c == '{') return Object(value, depth);
        if (c == '[') return Array(value, depth);
        if (c == '"') {
            value.kind = JsonValue::Kind::String;
            return String(value.text);
        }
        if (c == 't' || c == 'f') {
            value.kind = JsonValue::Kind::Boolean;
            value.boolean = c == 't';
            return Word(c == 't' ? "true" : "false");
        }
        if (c == 'n') return Word("null");
        return Number(value);
    }

    bool Object(JsonValue& value, int depth) {
        value.kind = JsonValue::Kind::Object;
        ++at_;
        if (Take('}')) return true;
        // A comma commits to another member, so a trailing one fails: in {"a":1,} the name check
        // meets the closing brace.
        do {
            SkipSpace();
            std::string name;
            if (at_ >= text_.size() || text_[at_] != '"')
                return Fail("a member's name is not a string");
            if (!String(name)) return false;
            if (!Take(':')) return Fail("no colon after a member's name");
            JsonValue member;
            if (!Value(member, depth + 1)) return false;
            value.members.push_back({std::move(name), std::move(member)});
        } while (Take(','));
        return Take('}') || Fail("an object without its closing brace");
    }

    bool Array(JsonValue& value, int depth) {
        value.kind = JsonValue::Kind::Array;
        ++at_;
        if (Take(']')) return true;
        do {
            JsonValue item;
            // After a trailing comma, as in [1,], Value passes the bracket on to Number, which
            // reports "not a value".
            if (!Value(item, depth + 1)) return false;
            value.items.push_back(std::move(item));
        } while (Take(','));
        return Take(']') || Fail("an array without its closing bracket");
    }

    bool Hex4(unsigned& code) {
        if (at_ + 4 > text_.size()) return Fail("a \\u escape cut short");
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[at_++];
            // 16 is no hexadecimal digit's value, so it marks any other character.
            const unsigned digit = c >= '0' && c <= '9'   ? static_cast<unsigned>(c - '0')
                                   : c >= 'a' && c <= 'f' ? static_cast<unsigned>(c - 'a' + 10)
                                   : c >= 'A' && c <= 'F' ? static_cast<unsigned>(c - 'A' + 10)
                                                          : 16u;
            if (digit == 16) return Fail("a \\u escape with a digit that is not hexadecimal");
            code = code * 16 + digit;
        }
        return true;
    }

    // Each branch puts the length mark in the first byte and six bits in each byte after it.
    // U+00E9 takes two: 0xC0 | 3 is 0xC3, and 0x80 | 0x29 is 0xA9.
    static void AppendUtf8(std::string& out, unsigned code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    bool String(std::string& out) {
        ++at_;  // the opening quote
        for (;;) {
            if (at_ >= text_.size()) return Fail("a string without its closing quote");
            const char c = text_[at_++];
            if (c == '"') return true;
            // Without the cast, bytes from 0x80 up would be negative where char is signed and be
            // refused as control characters; as it is, they are copied unchanged.
            if (static_cast<unsigned char>(c) < 0x20)
                return Fail("a control character inside a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size()) return Fail("a string without its closing quote");
            const char escaped = text_[at_++];
            switch (escaped) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    unsigned code = 0;
                    if (!Hex4(code)) return false;
                    if (code >= 0xD800 && code < 0xDC00) {
                        unsigned low = 0;
                        if (text_.substr(at_, 2) != "\\u")
                            return Fail("a high surrogate without its low one");
                        at_ += 2;
                        if (!Hex4(low)) return false;
                        if (low < 0xDC00 || low >= 0xE000)
                            return Fail("a high surrogate without its low one");
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    } else if (code >= 0xDC00 && code < 0xE000) {
                        return Fail("a low surrogate on its own");
                    }
                    AppendUtf8(out, code);
                    break;
                }
                default:
                    return Fail("an escape that JSON does not have");
            }
        }
    }

    bool Digits() {
        const size_t start = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
        return at_ > start;
    }

    bool Number(JsonValue& value) {
        const size_t start = at_;
        if (text_[at_] == '-') ++at_;
        // A leading zero is taken alone, so in "01" the 1 is still unread when the last check
        // looks for a digit.
        if (at_ < text_.size() && text_[at_] == '0') {
            ++at_;
        } else if (!Digits()) {
            return Fail("not a value");
        }
        if (at_ < text_.size() && text_[at_] == '.') {
            ++at_;
            if (!Digits()) return Fail("a number without digits after its point");
        }
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            ++at_;
            if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
            if (!Digits()) return Fail("a number without digits in its exponent");
        }
        if (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9')
            return Fail("a number with a leading zero");
        value.kind = JsonValue::Kind::Number;
        // strtod needs a terminated string, which a view into the text is not, hence the copy of
        // just the number's characters.
        value.number = std::strtod(std::string(text_.substr(start, at_ - start)).c_str(), nullptr);
        return true;
    }

    std::string_view text_;
    size_t at_ = 0;
    std::string why_;
    size_t failedAt_ = 0;
};

}  // namespace

// The shared null has no members, so lookups can be chained through absent names. When a name
// occurs twice, the first one wins. A reference to a found member lives no longer than the tree.
const JsonValue& JsonValue::operator[](std::string_view name) const {
    static const JsonValue none;
    for (const auto& [member, value] : members)
        if (member == name) return value;
    return none;
}

// Tells a member whose value is null from an absent one, which operator[] alone cannot.
bool JsonValue::Has(std::string_view name) const {
    for (const JsonMember& member : members)
        if (member.name == name) return true;
    return false;
}

result::Result<JsonValue> ReadJson(std::string_view text) { return Reader(text).Document(); }
