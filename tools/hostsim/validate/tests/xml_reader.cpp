/*
 * Reads XML text into a tree of XmlElement, strictly enough for tests to notice a malformed
 * report. ReadXml runs one XmlParser over the text: Document skips the declaration and comments,
 * lets Element build the root by recursion, and accepts only blanks and comments after it. The
 * parsing methods share the position at_ and return false on an error, which passes up unchanged
 * until Document turns the recorded message into a Failure. CDATA sections, document types and
 * processing instructions inside the document are refused. The lookups of XmlElement then search
 * the finished tree by name.
 */
#include "xml_reader.h"

#include <cstdint>
#include <cstdlib>

namespace {

using result::Failure;

class XmlParser {
public:
    explicit XmlParser(std::string_view text) : text_(text) {}

    // Runs once per parser, since at_ and error_ are never reset. Every false from Element has
    // gone through Fail, so error_ is filled when it is returned.
    result::Result<XmlElement> Document() {
        SkipProlog();
        XmlElement root;
        if (!Element(root)) return Failure(error_);
        SkipMisc();
        // For "<a/><b/>" the root ends at 4 of 8 bytes, so the second root is refused here.
        if (at_ != text_.size()) return Failure(Where("text after the root element"));
        return root;
    }

private:
    std::string Where(const std::string& what) const {
        return "at " + std::to_string(at_) + ": " + what;
    }
    // Keeps the first message, the one nearest the cause. It returns false so that a caller can
    // report and leave in one statement.
    bool Fail(const std::string& what) {
        if (error_.empty()) error_ = Where(what);
        return false;
    }
    // substr throws when at_ is past the end, so every step forward must keep at_ at most
    // text_.size(). At the end itself it compares an empty view.
    bool StartsWith(std::string_view prefix) const {
        return text_.substr(at_, prefix.size()) == prefix;
    }
    void SkipSpace() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }
    void SkipMisc() {
        for (;;) {
            SkipSpace();
            if (!StartsWith("<!--")) return;
            const size_t end = text_.find("-->", at_);
            at_ = end == std::string_view::npos ? text_.size() : end + 3;
        }
    }
    void SkipProlog() {
        if (StartsWith("<?xml")) {
            const size_t end = text_.find("?>", at_);
            at_ = end == std::string_view::npos ? text_.size() : end + 2;
        }
        SkipMisc();
    }
    // Bytes from 0x80 up belong to UTF-8 sequences and are accepted without decoding. The cast
    // matters where char is signed and such bytes are negative.
    static bool NameCharacter(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-' || c == '.' || c == ':' ||
               static_cast<unsigned char>(c) >= 0x80;
    }
    bool Name(std::string& name) {
        const size_t start = at_;
        while (at_ < text_.size() && NameCharacter(text_[at_])) ++at_;
        if (at_ == start) return Fail("a name expected");
        name = std::string(text_.substr(start, at_ - start));
        return true;
    }
    // The caller has limited the code to 0x10FFFF. Example: 0x65E5 takes three bytes, 0xE0 | 0x6,
    // 0x80 | 0x17 and 0x80 | 0x25, so E6 97 A5.
    static void AppendUtf8(std::string& out, uint32_t code) {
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
    // Character data up to `stop` ('<' for text, the quote for an attribute), entities resolved.
    bool CharacterData(char stop, std::string& out) {
        while (at_ < text_.size() && text_[at_] != stop) {
            const char c = text_[at_];
            // Reached only inside an attribute value: for text, '<' is the stop itself and ends
            // the loop.
            if (c == '<') return Fail("a raw '<' in a value");
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return Fail("a control character XML cannot carry");
            if (c != '&') {
                out += c;
                ++at_;
                continue;
            }
            const size_t end = text_.find(';', at_);
            if (end == std::string_view::npos) return Fail("an entity without its ';'");
            const std::string_view entity = text_.substr(at_ + 1, end - at_ - 1);
            if (entity == "amp")
                out += '&';
            else if (entity == "lt")
                out += '<';
            else if (entity == "gt")
                out += '>';
            else if (entity == "quot")
                out += '"';
            else if (entity == "apos")
                out += '\'';
            else if (entity.size() > 1 && entity[0] == '#') {
                const bool hex = entity[1] == 'x';
                // strtoul needs a terminated string, which a view into the text is not.
                const std::string digits(entity.substr(hex ? 2 : 1));
                char* last = nullptr;
                const unsigned long code = std::strtoul(digits.c_str(), &last, hex ? 16 : 10);
                // "&#x;" has no digits and "&#6z;" stops at the z, so both are refused. A number
                // too large for strtoul comes back as its maximum, which is above 0x10FFFF.
                if (digits.empty() || *last != '\0' || code == 0 || code > 0x10FFFF)
                    return Fail("a character reference that is no character");
                AppendUtf8(out, static_cast<uint32_t>(code));
            } else {
                return Fail("an unknown entity &" + std::string(entity) + ";");
            }
            at_ = end + 1;
        }
        return true;
    }
    // Starts on the '<' of the tag and, on success, leaves at_ just behind the element's end. Each
    // level of nesting is one level of recursion.
    bool Element(XmlElement& element) {
        if (!StartsWith("<")) return Fail("an element expected");
        ++at_;
        if (!Name(element.name)) return false;
        for (;;) {
            SkipSpace();
            if (StartsWith("/>")) {
                at_ += 2;
                return true;
            }
            if (StartsWith(">")) {
                ++at_;
                break;
            }
            std::string name, value;
            if (!Name(name)) return false;
            SkipSpace();
            if (!StartsWith("=")) return Fail("'=' expected after " + name);
            ++at_;
            SkipSpace();
            if (at_ >= text_.size() || (text_[at_] != '"' && text_[at_] != '\''))
                return Fail("a quoted value expected");
            // The value ends at the same quote that opened it, so the other kind may stand inside.
            const char quote = text_[at_++];
            if (!CharacterData(quote, value)) return false;
            if (at_ >= text_.size()) return Fail("a value without its closing quote");
            ++at_;
            // Keeps names unique in an element, so the first match in Attribute is the only one.
            if (element.Has(name)) return Fail("the attribute " + name + " twice");
            element.attributes.emplace_back(name, value);
        }
        for (;;) {
            // Called again after each child or comment with the same string, which joins the
            // pieces: "t<b/>u" gives "tu".
            if (!CharacterData('<', element.text)) return false;
            if (at_ >= text_.size()) return Fail("<" + element.name + "> is never closed");
            // Comments and end tags also begin with '<', so both are tested before a child is
            // tried.
            if (StartsWith("<!--")) {
                SkipMisc();
                continue;
            }
            if (StartsWith("</")) {
                at_ += 2;
                std::string name;
                if (!Name(name)) return false;
                if (name != element.name)
                    return Fail("<" + element.name + "> closed by </" + name + ">");
                SkipSpace();
                if (!StartsWith(">")) return Fail("'>' expected");
                ++at_;
                return true;
            }
            XmlElement child;
            if (!Element(child)) return false;
            element.children.push_back(std::move(child));
        }
    }

    // Only a view: the text must outlive the parser. The tree holds copies.
    std::string_view text_;
    size_t at_ = 0;
    std::string error_;
};

}  // namespace

// A missing attribute and an empty one both give an empty string; Has tells them apart.
const std::string& XmlElement::Attribute(std::string_view attribute) const {
    static const std::string none;
    for (const auto& [key, value] : attributes)
        if (key == attribute) return value;
    return none;
}

bool XmlElement::Has(std::string_view attribute) const {
    for (const auto& [key, value] : attributes)
        if (key == attribute) return true;
    return false;
}

// Direct children only, in document order. The pointers are valid as long as this element lives
// and its children are not changed.
std::vector<const XmlElement*> XmlElement::Children(std::string_view childName) const {
    std::vector<const XmlElement*> found;
    for (const XmlElement& child : children)
        if (child.name == childName) found.push_back(&child);
    return found;
}

result::Result<XmlElement> ReadXml(std::string_view text) { return XmlParser(text).Document(); }
