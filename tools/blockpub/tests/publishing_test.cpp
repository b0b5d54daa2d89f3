// What blockpub publishes: the block read back from the test at the offsets of its layout table,
// and how the publisher ends.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "win32/child_process.h"
#include "win32/program_folder.h"
#include "raw_block.h"
#include "testing/test_helpers.h"
#include "win32/wait_until.h"

namespace {

using blockpub_test::BytesAt;
using blockpub_test::WordAt;
using win32::ChildProcess;

// The longest wait for a child to end; when it runs out, the empty status differs from the
// expected one and the check fails.
constexpr DWORD ExitWaitMs = 30000;

// Returns while the child is still running; the caller waits for its block or its exit.
ChildProcess StartBlockpub(const std::vector<std::string>& arguments) {
    return ChildProcess::Start(win32::PathBeside("blockpub.exe"), arguments,
                               {.captureOutput = true})
        .value();
}

// Ends the publisher as a user would, through a second blockpub that sets the named stop event,
// and returns the publisher's own exit status, or nothing if it did not end.
std::optional<DWORD> StopBlockpub(ChildProcess& publisher) {
    ChildProcess stopper = StartBlockpub({"--stop"});
    const auto stopStatus = stopper.WaitForExit(ExitWaitMs);
    // EXPECT rather than ASSERT: googletest's fatal assertions work only in functions that return
    // void, and the publisher's status is still wanted.
    EXPECT_EQ(stopStatus, std::optional<DWORD>(0u)) << stopper.Errors();
    return publisher.WaitForExit(ExitWaitMs);
}

// The field offsets, straight from the layout table of the block.
constexpr std::size_t TextOffsets[] = {4, 259, 514, 769};
// The fields lie end to end: the lead word takes bytes 0 to 3, four texts of 255 bytes run from 4
// to 1023, and eight values of 4 bytes end at 1056.
constexpr std::size_t ValueOffsets[] = {1024, 1028, 1032, 1036, 1040, 1044, 1048, 1052};

// A text field holding `text` and then NULs to the field's end.
std::string PaddedField(const std::string& text) {
    // `text` must be at most 255 bytes, as the subtraction is unsigned and would wrap. "alpha"
    // gets 250 NULs, so comparing whole fields also catches stray bytes after the text.
    return text + std::string(255 - text.size(), '\0');
}

// One command line and the whole block it must produce, including the defaults of fields it does
// not mention.
struct Publication {
    const char* name;
    std::vector<std::string> arguments;
    uint32_t leadWord;
    std::string textFields[4];  // all 255 bytes of each field
    // Unsigned, because WordAt returns raw bits: the option 1=-1 is expected as 0xFFFFFFFF.
    uint32_t valueWords[8];     // each value as its 32 bits
};

// The longest text allowed: it fills its field with no NUL at the end. Like the table's other
// inputs, it must be defined before the table.
const std::string Full255(255, 'F');

// clang-format off
const Publication Publications[] = {
    {"Defaults",
     {},
     0,
     {PaddedField("text[0]"), PaddedField("text[1]"), PaddedField("text[2]"), PaddedField("text[3]")},
     {0, 1, 2, 3, 4, 5, 6, 7}},
    {"EveryFieldGiven",
     {"--lead-word", "3735928559", "--text", "0=alpha", "--text", "1=bravo", "--text", "2=charlie",
      "--text", "3=delta", "--value", "0=10", "--value", "1=-1", "--value", "2=2147483647", "--value",
      "3=-2147483648", "--value", "4=0", "--value", "5=65536", "--value", "6=-65536", "--value", "7=7"},
     0xDEADBEEF,
     {PaddedField("alpha"), PaddedField("bravo"), PaddedField("charlie"), PaddedField("delta")},
     {10, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 0, 0x10000, 0xFFFF0000, 7}},
    {"EmptyAndFullTexts",
     {"--text", "0=", "--text", "3=" + Full255, "--text", "1=with space"},
     0,
     {PaddedField(""), PaddedField("with space"), PaddedField("text[2]"), Full255},
     {0, 1, 2, 3, 4, 5, 6, 7}},
    {"LastOfRepeatedOptionsWins",
     {"--value", "5=1", "--value", "5=2", "--text", "2=first", "--text", "2=second"},
     0,
     {PaddedField("text[0]"), PaddedField("text[1]"), PaddedField("second"), PaddedField("text[3]")},
     {0, 1, 2, 3, 4, 2, 6, 7}},
};
// clang-format on

void PrintTo(const Publication& publication, std::ostream* out) { *out << publication.name; }

class BlockpubPublishes : public testing::TestWithParam<Publication> {};

TEST_P(BlockpubPublishes, EachFieldAtItsOffset) {
    const Publication& expected = GetParam();
    ChildProcess publisher = StartBlockpub(expected.arguments);
    const auto block = blockpub_test::WaitForPublishedBlock(publisher);
    // Stops the test here if there is no block, since the checks below dereference it.
    ASSERT_TRUE(block.has_value()) << "no block appeared; stderr: " << publisher.Errors();

    EXPECT_EQ(WordAt(*block, 0), expected.leadWord);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(BytesAt(*block, TextOffsets[i], 255), expected.textFields[i])
            << "text[" << i << "]";
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(WordAt(*block, ValueOffsets[i]), expected.valueWords[i]) << "value[" << i << "]";

    // Each row must end its publisher, because the block's name is shared and the next row's
    // publisher would be refused while this one runs.
    EXPECT_EQ(StopBlockpub(publisher), std::optional<DWORD>(0u));
}

INSTANTIATE_TEST_SUITE_P(Table, BlockpubPublishes, testing::ValuesIn(Publications),
                         test_helpers::CaseName);

std::string Repeated(const char* text, size_t count) {
    std::string repeated;
    for (size_t i = 0; i < count; ++i) repeated += text;
    return repeated;
}

// The texts go into the block in the system's code page, as the viewer reads them; a character
// that has no place there is "?" in the block, and said so in one line that names the text. The
// arguments are UTF-8 here, as the source is.
TEST(BlockpubCodePage, PublishesTheTextsInItAndWarnsOfWhatItLacks) {
    if (GetACP() != 1252)
        GTEST_SKIP() << "the texts are of code page 1252; this system's is " << GetACP();
    // The euro sign is 0x80 in code page 1252; the capital omega has no place there.
    ChildProcess publisher =
        StartBlockpub({"--text", "0=\u20AC 5", "--text", "1=a\u03A9b", "--text",
                       "2=" + Repeated("\u20AC", 255), "--text", "3=plain"});
    const auto block = blockpub_test::WaitForPublishedBlock(publisher);
    ASSERT_TRUE(block.has_value()) << "no block appeared; stderr: " << publisher.Errors();
    EXPECT_EQ(BytesAt(*block, TextOffsets[0], 255), PaddedField("\x80 5"));
    EXPECT_EQ(BytesAt(*block, TextOffsets[1], 255), PaddedField("a?b"));
    // 255 characters of three bytes in UTF-8 fill the field of 255 bytes.
    EXPECT_EQ(BytesAt(*block, TextOffsets[2], 255), std::string(255, '\x80'));
    EXPECT_EQ(BytesAt(*block, TextOffsets[3], 255), PaddedField("plain"));
    EXPECT_EQ(StopBlockpub(publisher), std::optional<DWORD>(0u));
    EXPECT_EQ(publisher.Errors(),
              "blockpub: text 1 \"a\u03A9b\" has characters outside the system's code page "
              "(1252), published as \"a?b\"\r\n");

    // One more than the field holds, counted in the code page's bytes.
    ChildProcess tooLong = StartBlockpub({"--text", "2=" + Repeated("\u20AC", 256)});
    EXPECT_EQ(tooLong.WaitForExit(ExitWaitMs), std::optional<DWORD>(2u));
    EXPECT_EQ(tooLong.Errors(),
              "blockpub: --text 2: at most 255 bytes (got 256) (see blockpub --help)\r\n");
}

// The output is compared whole after the publisher has ended, so an extra line printed while
// stopping would fail the test too.
TEST(BlockpubLifetime, SaysOnStdoutThatItPublishesAndHowToStopIt) {
    ChildProcess publisher = StartBlockpub({});
    ASSERT_TRUE(blockpub_test::WaitForPublishedBlock(publisher).has_value());
    ASSERT_EQ(StopBlockpub(publisher), std::optional<DWORD>(0u));
    EXPECT_EQ(publisher.Output(),
              "blockpub: publishing VELDRIXJUKORA; stop with Ctrl+C or blockpub --stop\r\n");
}

TEST(BlockpubLifetime, StopEndsThePublisherAndTheBlockGoes) {
    ChildProcess publisher = StartBlockpub({});
    ASSERT_TRUE(blockpub_test::WaitForPublishedBlock(publisher).has_value());
    EXPECT_EQ(StopBlockpub(publisher), std::optional<DWORD>(0u));
    // Checked apart from the exit status: Windows keeps a named mapping as long as any handle or
    // view of it is open.
    EXPECT_TRUE(blockpub_test::WaitForBlockGone());
}

// No --stop is sent, so only the time limit can end the process. The block must be seen and copied
// within that one second.
TEST(BlockpubLifetime, SecondsEndThePublisherOnItsOwn) {
    ChildProcess publisher = StartBlockpub({"--seconds", "1"});
    ASSERT_TRUE(blockpub_test::WaitForPublishedBlock(publisher).has_value());
    EXPECT_EQ(publisher.WaitForExit(ExitWaitMs), std::optional<DWORD>(0u));
    EXPECT_TRUE(blockpub_test::WaitForBlockGone());
}

TEST(BlockpubLifetime, SecondPublisherIsRefusedAndTheFirstKeepsItsBlock) {
    ChildProcess first = StartBlockpub({"--text", "0=first"});
    ASSERT_TRUE(blockpub_test::WaitForPublishedBlock(first).has_value());

    // Asks for a different text, so that the check of text[0] below would show if the refused
    // publisher had written into the first one's block.
    ChildProcess second = StartBlockpub({"--text", "0=second"});
    EXPECT_EQ(second.WaitForExit(ExitWaitMs), std::optional<DWORD>(1u));
    EXPECT_EQ(second.Errors(),
              "blockpub: VELDRIXJUKORA already exists: another publisher is running\r\n");

    // Copied only after the second process has ended, when it can no longer change anything.
    const auto block = blockpub_test::CopyPublishedBlock();
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(BytesAt(*block, 4, 255), PaddedField("first"));
    EXPECT_TRUE(first.Running());
    EXPECT_EQ(StopBlockpub(first), std::optional<DWORD>(0u));
}

// value[0] starts at 100 to give the wait a known target, and value[7] starts at the largest
// int32, so its first tick gives -2147483648 and its third -2147483646.
TEST(BlockpubTick, MovesEveryNumberAndLeavesTheTexts) {
    ChildProcess publisher =
        StartBlockpub({"--tick", "1", "--value", "0=100", "--value", "7=2147483647"});
    const auto first = blockpub_test::WaitForPublishedBlock(publisher);
    ASSERT_TRUE(first.has_value());

    // Wait until value[0] has moved on by a few ticks; the wait is a bound, not a measurement.
    std::optional<std::vector<std::byte>> later;
    // The result is not needed: `later` keeps the last copy even when the wait runs out, and the
    // checks below then fail on it.
    win32::WaitUntil(
        [&] {
            later = blockpub_test::CopyPublishedBlock();
            return later && static_cast<int32_t>(WordAt(*later, 1024)) >= 103;
        },
        20000, 5);
    ASSERT_TRUE(later.has_value());
    ASSERT_EQ(StopBlockpub(publisher), std::optional<DWORD>(0u));

    const auto value0 = static_cast<int32_t>(WordAt(*later, 1024));
    EXPECT_GE(value0, 103);
    // Every number moves by one a tick, so value[1] (default 1) is value[0] - 99 once all of a
    // tick's writes have landed; a tick may fall between the two reads, hence one of slack.
    const auto value1 = static_cast<int32_t>(WordAt(*later, 1028));
    // With value[0] at 103, three ticks have passed and value[1] should be 4; the two bounds
    // accept 3 to 5.
    EXPECT_GE(value1, value0 - 100);
    EXPECT_LE(value1, value0 - 98);
    // The largest number wraps to the most negative one and keeps counting from there.
    EXPECT_LT(static_cast<int32_t>(WordAt(*later, 1052)), 0);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(BytesAt(*later, TextOffsets[i], 255), BytesAt(*first, TextOffsets[i], 255));
}

}  // namespace
