#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "plugin_host/registration_report.h"

namespace {

using plugin_host::DescribeRegistration;
using plugin_host::DisplayName;
using plugin_host::LayoutComplaints;
using plugin_host::QuotedCode;
using plugin_host::ReceivedRegistration;

ResultCode JUKORA_CALL SomeHandler(FourCharCode, void*, void*) { return ResultOk; }

// A registration as the protocol's table fills it.
plugin_host::ReceivedRegistration SoundRegistration() {
    plugin_host::ReceivedRegistration received;
    received.calls = 1;
    received.code = CodeRvis;
    received.hadRecord = true;
    RegistrationMessage& m = received.message;
    m.header = {10, 5, 124};
    VisualRegistration& r = m.registration;
    r.displayNameLength = 10;
    std::memcpy(r.displayName, "Tinctorama", 10);
    r.optionBits = 0x28;
    r.pluginCode = 0x3F3F3F3F;
    r.versionBytes[0] = 1;
    r.versionBytes[2] = 0x80;
    r.visualHandler = &SomeHandler;
    r.allOnesWord = 0xFFFFFFFF;
    r.countA = r.countB = 2;
    r.minExtentA = r.minExtentB = 64;
    r.maxExtentA = r.maxExtentB = 32767;
    return received;
}

struct ComplaintCase {
    const char* name;
    std::function<void(plugin_host::ReceivedRegistration&)> bend;
    std::vector<std::string> complaints;
};

const ComplaintCase ComplaintCases[] = {
    {"sound", [](plugin_host::ReceivedRegistration&) {}, {}},
    {"no call of the host",
     [](plugin_host::ReceivedRegistration& r) { r = plugin_host::ReceivedRegistration{}; },
     {"the plug-in sent no registration: it did not call the host procedure during \"init\""}},
    {"two calls",
     [](plugin_host::ReceivedRegistration& r) { r.calls = 2; },
     {"the plug-in called the host procedure 2 times during \"init\"; the protocol has exactly one "
      "\"rvis\""}},
    {"another code",
     [](plugin_host::ReceivedRegistration& r) { r.code = 0x76657674; },
     {"the plug-in called the host procedure with \"vevt\" (0x76657674) instead of \"rvis\""}},
    {"no record",
     [](plugin_host::ReceivedRegistration& r) { r.hadRecord = false; },
     {"the registration came without a record"}},
    {"record too short",
     [](plugin_host::ReceivedRegistration& r) { r.message.header.recordSize = 120; },
     {"the registration record says it is 120 bytes; the layout has 124"}},
    {"record too long",
     [](plugin_host::ReceivedRegistration& r) { r.message.header.recordSize = 128; },
     {"the registration record says it is 128 bytes; the layout has 124"}},
    {"major number",
     [](plugin_host::ReceivedRegistration& r) { r.message.header.majorNumber = 9; },
     {"the registration header carries the numbers 9 and 5; the layout has 10 and 5"}},
    {"minor number",
     [](plugin_host::ReceivedRegistration& r) { r.message.header.minorNumber = 6; },
     {"the registration header carries the numbers 10 and 6; the layout has 10 and 5"}},
    {"name longer than its field",
     [](plugin_host::ReceivedRegistration& r) { r.message.registration.displayNameLength = 64; },
     {"the display name length 64 does not fit the 63 bytes of its field"}},
    {"name fills its field",
     [](plugin_host::ReceivedRegistration& r) { r.message.registration.displayNameLength = 63; },
     {}},
    {"no handler",
     [](plugin_host::ReceivedRegistration& r) { r.message.registration.visualHandler = nullptr; },
     {"the registration carries no handler address"}},
    {"wrong size and header together",
     [](plugin_host::ReceivedRegistration& r) {
         r.message.header = {1, 2, 12};
     },
     {"the registration record says it is 12 bytes; the layout has 124",
      "the registration header carries the numbers 1 and 2; the layout has 10 and 5"}},
};

TEST(LayoutComplaints, NameEachFaultOnItsOwnLine) {
    for (const ComplaintCase& c : ComplaintCases) {
        SCOPED_TRACE(c.name);
        plugin_host::ReceivedRegistration received = SoundRegistration();
        c.bend(received);
        EXPECT_EQ(plugin_host::LayoutComplaints(received), c.complaints);
    }
}

TEST(DescribeRegistration, DecodesEveryFieldOfTheRecord) {
    plugin_host::ReceivedRegistration received = SoundRegistration();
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
    std::memcpy(r.displayName, "a\\\x01\xE9", 4);
    EXPECT_EQ(plugin_host::DisplayName(r), "a\\x5C\\x01\\xE9");
    r.displayNameLength = 200;  // longer than the field: only the field's 63 bytes are shown
    std::memset(r.displayName, 'x', sizeof r.displayName);
    EXPECT_EQ(plugin_host::DisplayName(r), std::string(63, 'x'));
}

TEST(QuotedCode, ReadsTheCodeFromItsTopByte) {
    EXPECT_EQ(plugin_host::QuotedCode(0x696E6974), "\"init\"");
    EXPECT_EQ(plugin_host::QuotedCode(0x636C7220), "\"clr \"");
    EXPECT_EQ(plugin_host::QuotedCode(0x00FF4142), "\"??AB\"");
}

}  // namespace
