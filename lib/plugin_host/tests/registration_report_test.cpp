/*
 * Pins the text that a registration record is turned into. One test takes a complete record
 * through to its list of lines; the other two feed the helpers for the name and the four-character
 * code with bytes that cannot be printed as they are.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "plugin_host/registration_report.h"
#include "sound_registration.h"

namespace {

using plugin_host::DescribeRegistration;
using plugin_host::DisplayName;
using plugin_host::QuotedCode;
using plugin_host_test::SoundRegistration;

TEST(DescribeRegistration, DecodesEveryFieldOfTheRecord) {
    plugin_host::HostCall received = SoundRegistration();
    received.message.registration.visualHandler = reinterpret_cast<VisualHandlerProc>(0x10001230);
    const std::vector<std::string> expected = {
        "registration: 124 bytes, header numbers 10 and 5",
        "  display name      \"Tinctorama\" (10 characters)",
        "  option bits       0x00000028 (bits 3, 5)",
        "  plug-in code      \"????\" (0x3F3F3F3F)",
        "  version bytes     1 0 128 0",
        "  handler address   0x10001230",
        "  handler value     0x00000000",
        "  all-ones word     0xFFFFFFFF",
        "  counts            2 and 2",
        "  minimum extents   64 and 64",
        "  maximum extents   32767 and 32767",
        "  zero words        0, 0, 0",
        "  reserved bytes    0 0",
    };
    EXPECT_EQ(plugin_host::DescribeRegistration(received.message), expected);
}

TEST(DisplayName, EscapesWhatIsNotPrintableAndStopsAtTheField) {
    VisualRegistration r{};
    r.displayNameLength = 4;
    // Four bytes: a letter, a backslash, 0x01 and 0xE9. The backslash is escaped too, so an escape
    // in the output cannot be mistaken for text of the name.
    std::memcpy(r.displayName, "a\\\x01\xE9", 4);
    EXPECT_EQ(plugin_host::DisplayName(r), "a\\x5C\\x01\\xE9");
    r.displayNameLength = 200;  // longer than the field: only the field's 63 bytes are shown
    std::memset(r.displayName, 'x', sizeof r.displayName);
    EXPECT_EQ(plugin_host::DisplayName(r), std::string(63, 'x'));
}

TEST(QuotedCode, ReadsTheCodeFromItsTopByte) {
    EXPECT_EQ(plugin_host::QuotedCode(0x696E6974), "\"init\"");
    EXPECT_EQ(plugin_host::QuotedCode(0x636C7220), "\"clr \"");
    // 0x00 and 0xFF each become a question mark, 0x41 and 0x42 stay "A" and "B", so the result
    // keeps four characters.
    EXPECT_EQ(plugin_host::QuotedCode(0x00FF4142), "\"??AB\"");
}

}  // namespace
