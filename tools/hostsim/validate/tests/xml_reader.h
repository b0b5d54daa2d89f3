// The tests' view of an XML document, enough for hostsim --validate's JUnit report: elements
// with their attributes, their children and their text, entities resolved. It reads strictly:
// text that is not well-formed XML 1.0 (an unknown entity, a tag closed by another name, a
// raw '<' or '&', a control character XML cannot carry) is refused, with where.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "result/result.h"

struct XmlElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;  // in their order
    std::vector<XmlElement> children;
    std::string text;  // the character data directly inside, concatenated

    // The attribute's value; empty when there is none (Has tells the two apart).
    const std::string& Attribute(std::string_view attribute) const;
    bool Has(std::string_view attribute) const;
    // The children of that name, in their order.
    std::vector<const XmlElement*> Children(std::string_view childName) const;
};

// The document's root element, or where and why the text is no XML ("at 12: ...").
result::Result<XmlElement> ReadXml(std::string_view text);
