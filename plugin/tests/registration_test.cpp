// The entry point: what the host receives with "rvis", what "init" answers, and that the other
// codes call nothing.
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "plugin_fixture.h"
#include "testing/test_helpers.h"

namespace tintvis_test {
namespace {

using RecordBytes = std::array<uint8_t, 124>;

// Stores the low byte first, so 0x7FFF at offset 112 becomes 0xFF at 112 and 0x7F at 113. The
// offset must leave room for both bytes within the 124, as the index is not checked.
void Put16(RecordBytes& bytes, int offset, uint16_t value) {
    bytes[static_cast<std::size_t>(offset)] = static_cast<uint8_t>(value);
    bytes[static_cast<std::size_t>(offset) + 1] = static_cast<uint8_t>(value >> 8);
}

// Builds on Put16 with the low half first: 0x28 at offset 76 gives the bytes 28 00 00 00. The
// narrowing cast drops the upper half, which the second call writes two bytes further on.
void Put32(RecordBytes& bytes, int offset, uint32_t value) {
    Put16(bytes, offset, static_cast<uint16_t>(value));
    Put16(bytes, offset + 2, static_cast<uint16_t>(value >> 16));
}

// The registration as the record's tables describe it, byte by byte, little-endian; every byte
// that the tables do not fill is zero.
RecordBytes ExpectedRegistration(uint32_t handlerAddress) {
    // The empty braces zero the whole array. The gaps that no line below writes, such as 23 to 75
    // after the name, depend on it.
    RecordBytes bytes{};
    Put32(bytes, 0, 10);   // majorNumber
    Put32(bytes, 4, 5);    // minorNumber
    Put32(bytes, 8, 124);  // recordSize
    bytes[12] = 10;        // length of the display name
    const char name[] = "Tinctorama";
    // Copies ten characters to offsets 13 to 22 and leaves out the literal's terminating zero,
    // since the length byte at 12 says where the name ends.
    for (int index = 0; index < 10; ++index) {
        bytes[static_cast<std::size_t>(13 + index)] = static_cast<uint8_t>(name[index]);
    }
    Put32(bytes, 76, 0x28);        // optionBits
    Put32(bytes, 80, 0x3F3F3F3F);  // pluginCode "????"
    bytes[84] = 1;                 // versionBytes
    bytes[85] = 0;
    bytes[86] = 0x80;
    bytes[87] = 0;
    Put32(bytes, 88, handlerAddress);
    Put32(bytes, 92, 0);           // handlerValue
    Put32(bytes, 96, 0xFFFFFFFF);  // allOnesWord
    Put32(bytes, 100, 2);          // countA
    Put32(bytes, 104, 2);          // countB
    Put16(bytes, 108, 64);         // minExtentA
    Put16(bytes, 110, 64);         // minExtentB
    Put16(bytes, 112, 0x7FFF);     // maxExtentA
    Put16(bytes, 114, 0x7FFF);     // maxExtentB
    return bytes;                  // 116 to 123: zeroWordA to C and reserved, all zero
}

// Copies the message as raw bytes, so gaps between fields are compared too. The array starts
// uninitialised, but the copy overwrites all 124 bytes; the message must be at least that long.
RecordBytes BytesOf(const RegistrationMessage& message) {
    RecordBytes bytes;
    std::memcpy(bytes.data(), &message, bytes.size());
    return bytes;
}

// EXPECT rather than ASSERT lets the loop run on, so one failing run lists every offset that
// differs.
void ExpectSameBytes(const RecordBytes& received, const RecordBytes& expected) {
    for (std::size_t offset = 0; offset < expected.size(); ++offset) {
        EXPECT_EQ(received[offset], expected[offset]) << "at offset " << offset;
    }
}

// A module handle is the address at which the image is loaded, so the headers can be read through
// it. The range is half-open: the address at base plus SizeOfImage is already outside, and null
// lies below the base.
bool LiesInModule(HMODULE module, const void* address) {
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
        reinterpret_cast<const uint8_t*>(module) + dos->e_lfanew);
    const auto base = reinterpret_cast<uintptr_t>(module);
    const auto at = reinterpret_cast<uintptr_t>(address);
    return at >= base && at < base + nt->OptionalHeader.SizeOfImage;
}

struct HostAnswerCase {
    const char* name;
    uint32_t hostCookie;
    ResultCode answer;
};

// The answers cover both signs and both ends of the 32-bit range, so an entry point that clamped
// the host's answer or reduced it to success or failure would not pass.
const HostAnswerCase hostAnswerCases[] = {
    {"ok", 0xC0DEF00D, ResultOk},
    {"positive", 0, 1},
    {"unhandled", 0xFFFFFFFF, ResultUnhandled},
    {"no memory", 0x80000000, ResultNoMemory},
    {"most negative", 0x12345678, std::numeric_limits<int32_t>::min()},
    {"most positive", 0x00000001, std::numeric_limits<int32_t>::max()},
};

class Registration : public PluginTest, public testing::WithParamInterface<HostAnswerCase> {};

TEST_P(Registration, SendsOneRecordOfTheTablesAndReturnsTheHostsAnswer) {
    RegistrationCapture capture;
    capture.answer = GetParam().answer;

    EXPECT_EQ(capture.RunEntryInit(pluginMain_, GetParam().hostCookie), GetParam().answer);

    // A fatal check, because the next line indexes the first call.
    ASSERT_EQ(capture.calls.size(), 1u);
    const HostCall& call = capture.calls[0];
    EXPECT_EQ(call.code, CodeRvis);
    EXPECT_EQ(call.hostCookie, GetParam().hostCookie);
    // The expected record is built from the address just received, so the byte comparison cannot
    // detect a wrong handler at offset 88. The module range check covers that field.
    const auto handler = reinterpret_cast<const void*>(call.message.registration.visualHandler);
    EXPECT_TRUE(LiesInModule(module_.get(), handler));
    ExpectSameBytes(BytesOf(call.message),
                    ExpectedRegistration(reinterpret_cast<uint32_t>(handler)));
}

INSTANTIATE_TEST_SUITE_P(HostAnswers, Registration, testing::ValuesIn(hostAnswerCases),
                         test_helpers::CaseName);

// Compares the two records with each other, so the handler address must also be the same both
// times.
TEST_F(PluginTest, SecondEntryInitSendsASecondIdenticalRegistration) {
    RegistrationCapture first;
    RegistrationCapture second;
    ASSERT_EQ(first.RunEntryInit(pluginMain_), ResultOk);
    ASSERT_EQ(second.RunEntryInit(pluginMain_), ResultOk);
    ASSERT_EQ(first.calls.size(), 1u);
    ASSERT_EQ(second.calls.size(), 1u);
    ExpectSameBytes(BytesOf(second.calls[0].message), BytesOf(first.calls[0].message));
    EXPECT_EQ(second.calls[0].code, CodeRvis);
}

TEST_F(PluginTest, RegisteredHandlerAnswersTheHost) {
    VisualState* state = CreateInstance();
    // Must be fatal: the handler answers "vevt" without an instance with ResultUnhandled too, so
    // the last expectation would hold for a null state.
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(Send(state, CodeVupd), ResultOk);
    EXPECT_EQ(Send(state, CodeVevt), ResultUnhandled);
}

// A record with which "init" would register: a host procedure that counts stray calls.
PluginInitInfo RegisteringRecord() {
    PluginInitInfo info;
    // The fill gives the other fields a non-zero pattern, and it has to come before hostProc is
    // set or it would overwrite the procedure.
    std::memset(&info, 0x5A, sizeof info);
    info.hostProc = HostProcedure();
    return info;
}

TEST_F(PluginTest, EntryClrAnswersOkAndCallsNoHost) {
    // The count is compared with its earlier value, so calls counted before this test do not
    // matter.
    const int strayBefore = StrayHostCalls();
    PluginInitInfo info = RegisteringRecord();
    EXPECT_EQ(pluginMain_(CodeClr, nullptr), ResultOk);
    EXPECT_EQ(pluginMain_(CodeClr, &info), ResultOk);
    EXPECT_EQ(StrayHostCalls(), strayBefore);
}

struct UnknownEntryCode {
    const char* name;
    FourCharCode code;
    const char* why;
};

// Each entry is a near miss or an extreme. For instance, 0x636C7200 holds "clr" in its upper three
// bytes but ends in 0x00 where the blank would be 0x20.
const UnknownEntryCode unknownEntryCodes[] = {
    {"vevt", CodeVevt, "a handler code"},
    {"rvis", CodeRvis, "the code the plug-in sends, not one it answers"},
    {"show", CodeShow, "a handler code"},
    {"INIT", MakeFourCharCode("INIT"), "codes are case-sensitive"},
    {"tini", MakeFourCharCode("tini"), "\"init\" with its bytes in memory order"},
    {"_rlc", MakeFourCharCode(" rlc"), "\"clr \" with its bytes in memory order"},
    {"clr_without_blank", 0x636C7200, "\"clr\" without its trailing blank"},
    {"init_plus_one", CodeInit + 1, "one off \"init\""},
    {"zero", 0, "zero"},
    {"all_ones", 0xFFFFFFFF, "all bits set"},
};

class EntryCode : public PluginTest, public testing::WithParamInterface<UnknownEntryCode> {};

// Each code is sent with a usable record, where a mistaken registration would reach the counting
// host procedure, and then with null, where the answer must be the same.
TEST_P(EntryCode, OtherCodesAreUnhandledAndCallNoHost) {
    SCOPED_TRACE(GetParam().why);
    const int strayBefore = StrayHostCalls();
    PluginInitInfo info = RegisteringRecord();
    EXPECT_EQ(pluginMain_(GetParam().code, &info), ResultUnhandled);
    EXPECT_EQ(pluginMain_(GetParam().code, nullptr), ResultUnhandled);
    EXPECT_EQ(StrayHostCalls(), strayBefore);
}

INSTANTIATE_TEST_SUITE_P(Unknown, EntryCode, testing::ValuesIn(unknownEntryCodes),
                         test_helpers::CaseName);

}  // namespace
}  // namespace tintvis_test
