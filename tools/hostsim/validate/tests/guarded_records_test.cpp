// GuardedRecords in this process: each wrong use of a record of the host, made here as a plug-in
// would make it, is caught, said in the protocol's words, and let go on; a right use says nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/hostsim/validate/guarded_records.h"
#include "plugin/host_interface.h"
#include "testing/test_helpers.h"

namespace {

using hostsim::GuardedRecords;

// The access goes through volatile because the value read is not used: without it the compiler
// could drop the read, and there would be nothing to catch.
uint8_t Read(const void* at) { return *static_cast<const volatile uint8_t*>(at); }
void Write(void* at, uint8_t value) { *static_cast<volatile uint8_t*>(at) = value; }

// Decides which message the test begins and which record it places for it.
enum class Which { Render, Init };

struct UseCase {
    const char* name;
    Which record;  // a render record of "vrnd", or an init record of the handler's "init"
    std::function<void(GuardedRecords&, uint8_t* record)> use;  // while its message runs
    // Every fault expected, in the order in which it happens; empty for a right use.
    std::vector<std::string> faults;
};

// Found by GoogleTest when it prints a parameter, which would otherwise appear as raw bytes.
void PrintTo(const UseCase& c, std::ostream* out) { *out << c.name; }

// This is the 2050 of the messages. The distance told is counted to the byte touched: a write at
// RenderSize + 3 is told as 4 bytes past the end.
constexpr size_t RenderSize = sizeof(RenderData);
// The one part of an init record that the plug-in may write; the test passes it to Place with the
// size of a pointer.
constexpr size_t Reference = offsetof(VisualInitInfo, instanceRef);

// clang-format off
const UseCase useCases[] = {
    {"reads every byte of its record", Which::Render,
     [](GuardedRecords&, uint8_t* r) { for (size_t i = 0; i < RenderSize; ++i) Read(r + i); },
     {}},
    {"writes its instance reference", Which::Init,
     [](GuardedRecords&, uint8_t* r) { for (size_t i = 0; i < sizeof(void*); ++i) Write(r + Reference + i, 0xA5); },
     {}},
    {"reads a byte past the end", Which::Render,
     [](GuardedRecords&, uint8_t* r) { Read(r + RenderSize); },
     {"read 1 byte past the end of the 2050-byte render record of \"vrnd\""}},
    {"writes the fourth byte past the end", Which::Render,
     [](GuardedRecords&, uint8_t* r) { Write(r + RenderSize + 3, 0xA5); },
     {"wrote 4 bytes past the end of the 2050-byte render record of \"vrnd\""}},
    {"writes into a record it only reads", Which::Render,
     [](GuardedRecords&, uint8_t* r) { Write(r + 1, 0xA5); },
     {"wrote into the render record of \"vrnd\" at offset 1"}},
    {"writes into the init record beside its instance reference", Which::Init,
     [](GuardedRecords&, uint8_t* r) { Write(r + 4, 0xA5); },
     {"wrote into the init record of the handler's \"init\" at offset 4"}},
    {"reads the record during a later message", Which::Render,
     [](GuardedRecords& records, uint8_t* r) { records.End(); records.Begin(CodeVupd); Read(r + 100); },
     {"read the render record of a \"vrnd\" during a later \"vupd\""}},
    {"reads the init record during a later message", Which::Init,
     [](GuardedRecords& records, uint8_t* r) { records.End(); records.Begin(CodeNull); Read(r + 12); },
     {"read the init record of the handler's \"init\" during a later \"null\""}},
    {"writes past the end and reads it again after its message", Which::Render,
     [](GuardedRecords& records, uint8_t* r) { Write(r + RenderSize, 0xA5); records.End(); Read(r); },
     {"wrote 1 byte past the end of the 2050-byte render record of \"vrnd\"",
      "read the render record of a \"vrnd\" after its message was answered"}},
};
// clang-format on

class GuardedRecordUse : public testing::TestWithParam<UseCase> {};

TEST_P(GuardedRecordUse, IsSaidInTheProtocolsWords) {
    const UseCase& c = GetParam();
    GuardedRecords records;
    uint8_t* record = nullptr;
    size_t size = 0;
    if (c.record == Which::Render) {
        // The message must begin before its record is placed, because the faults name the record
        // by the message it belongs to.
        records.Begin(CodeVrnd);
        record = reinterpret_cast<uint8_t*>(records.Place(RenderData{}, "render record"));
        size = sizeof(RenderData);
    } else {
        records.Begin(CodeInit, "the handler's");
        record = reinterpret_cast<uint8_t*>(
            records.Place(VisualInitInfo{}, "init record", Reference, sizeof(void*)));
        size = sizeof(VisualInitInfo);
    }
    ASSERT_NE(record, nullptr);
    // With its end at a page boundary, the first byte past the record lies in another page. A
    // record of 2050 bytes starts at offset 2046 of its page, as 4096 - 2050 = 2046.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(record + size) % 4096, 0u) << "ends at a page boundary";
    c.use(records, record);
    // Some uses have already ended their message. Two have begun a later one, which this ends; the
    // last has begun none, so End is also called with no message running.
    records.End();
    EXPECT_EQ(records.Faults(), c.faults);
}

INSTANTIATE_TEST_SUITE_P(EachUse, GuardedRecordUse, testing::ValuesIn(useCases),
                         test_helpers::CaseName);

}  // namespace
