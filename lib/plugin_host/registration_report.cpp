/*
 * Turns a received registration record into lines of text for people, without judging it.
 * DescribeRegistration walks the header and the registration's fields and hands each value through
 * Formatted and Line, which give the lines their common shape. QuotedCode and DisplayName render
 * bytes that come from the plug-in, so both put out printable ASCII only, whatever the record
 * holds.
 */
#include "registration_report.h"

#include <cstdio>

#include "text_format/text_format.h"

namespace plugin_host {

namespace {

// The values go straight to snprintf, so each must match its conversion in `format`; strings are
// passed as c_str(), not as std::string. A result longer than 255 characters is cut there and
// still ends in a NUL.
template <typename... Values>
std::string Formatted(const char* format, Values... values) {
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// Two spaces and a label padded to 18 columns: values line up as long as no label is longer than
// that.
std::string Line(const char* label, const std::string& value) {
    return Formatted("  %-18s%s", label, value.c_str());
}

// Bits count from the lowest: 0x00000005 gives "bits 0, 2", and 0 gives "none set".
std::string SetBits(uint32_t value) {
    std::string bits;
    for (int bit = 0; bit < 32; ++bit)
        if (value & (1u << bit)) bits += (bits.empty() ? "" : ", ") + std::to_string(bit);
    return bits.empty() ? "none set" : "bits " + bits;
}

}  // namespace

std::string QuotedCode(FourCharCode code) {
    std::string text;
    // The highest byte comes first, so 0x41420043 reads "AB?C".
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<unsigned char>(code >> shift);
        text += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    }
    return text_format::Quoted(text);
}

std::string DisplayName(const VisualRegistration& registration) {
    // The length byte comes from the plug-in and may exceed the field, so it is capped before it
    // bounds the loop: 200 reads 63 bytes.
    const size_t length = registration.displayNameLength <= DisplayNameCapacity
                              ? registration.displayNameLength
                              : DisplayNameCapacity;
    std::string name;
    for (size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(registration.displayName[i]);
        // A backslash is escaped too, as \x5C, so that one in the name can't be taken for the
        // start of an escape.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            name += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            name += escaped;
        }
    }
    return name;
}

std::vector<std::string> DescribeRegistration(const RegistrationMessage& message) {
    const HostMessageHeader& header = message.header;
    const VisualRegistration& r = message.registration;
    std::vector<std::string> lines;
    lines.push_back(Formatted("registration: %u bytes, header numbers %u and %u",
                              unsigned{header.recordSize}, unsigned{header.majorNumber},
                              unsigned{header.minorNumber}));
    // The number is the stored length byte, not the capped one: a length of 200 shows as 200
    // beside at most 63 bytes of name.
    lines.push_back(Line("display name", Formatted("\"%s\" (%u characters)", DisplayName(r).c_str(),
                                                   unsigned{r.displayNameLength})));
    lines.push_back(Line("option bits", Formatted("0x%08X (%s)", unsigned{r.optionBits},
                                                  SetBits(r.optionBits).c_str())));
    lines.push_back(Line("plug-in code", Formatted("%s (0x%08X)", QuotedCode(r.pluginCode).c_str(),
                                                   unsigned{r.pluginCode})));
    lines.push_back(
        Line("version bytes",
             Formatted("%u %u %u %u", unsigned{r.versionBytes[0]}, unsigned{r.versionBytes[1]},
                       unsigned{r.versionBytes[2]}, unsigned{r.versionBytes[3]})));
    lines.push_back(Line(
        "handler address",
        Formatted("0x%08X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(r.visualHandler)))));
    lines.push_back(Line("handler value", Formatted("0x%08X", unsigned{r.handlerValue})));
    lines.push_back(Line("all-ones word", Formatted("0x%08X", unsigned{r.allOnesWord})));
    lines.push_back(Line("counts", Formatted("%u and %u", unsigned{r.countA}, unsigned{r.countB})));
    lines.push_back(Line("minimum extents",
                         Formatted("%u and %u", unsigned{r.minExtentA}, unsigned{r.minExtentB})));
    lines.push_back(Line("maximum extents",
                         Formatted("%u and %u", unsigned{r.maxExtentA}, unsigned{r.maxExtentB})));
    lines.push_back(Line("zero words", Formatted("%u, %u, %u", unsigned{r.zeroWordA},
                                                 unsigned{r.zeroWordB}, unsigned{r.zeroWordC})));
    lines.push_back(Line("reserved bytes",
                         Formatted("%u %u", unsigned{r.reserved[0]}, unsigned{r.reserved[1]})));
    return lines;
}

}  // namespace plugin_host
