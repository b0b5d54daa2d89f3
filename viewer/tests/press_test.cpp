// Presses of Button1: the twelve lines of a block in their fixed order, and the two messages.
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "block_content.h"
#include "win32/program_folder.h"
#include "viewer_fixture.h"
#include "win32/wait_until.h"
#include "testing/test_helpers.h"

namespace {

using viewer_driver::PressOutcome;
using viewer_test::BlockContent;
using viewer_test::CreateBlock;
using viewer_test::ViewerTest;

using Lines = std::vector<std::string>;

// The viewer's two messages, in a box titled with the program's name.
constexpr char NoBlockMessage[] = "Could not open file mapping object.";
constexpr char NoViewMessage[] = "Could not map view of file.";
constexpr char BoxTitle[] = "blockpeek";

Lines Concat(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

void ExpectMessageBox(const PressOutcome& press, const char* message) {
    ASSERT_TRUE(press.settled) << "the press neither showed a box nor ended";
    ASSERT_TRUE(press.box.has_value())
        << "no message box; lines appended: " << press.newLines.size();
    EXPECT_EQ(press.box->text, message);
    EXPECT_EQ(press.box->title, BoxTitle);
    EXPECT_EQ(press.box->buttons, Lines{"OK"});
    EXPECT_EQ(press.newLines, Lines{}) << "a failed press appends nothing";
}

using ViewerPress = ViewerTest;

TEST_F(ViewerPress, WithNoBlockShowsItCannotOpenAndAppendsNothing) {
    ExpectMessageBox(viewer().Press(), NoBlockMessage);
    EXPECT_EQ(viewer().MemoLines(), Lines{"Memo1"});
}

TEST_F(ViewerPress, WithAViewThatCannotBeReadShowsItCannotMapAndAppendsNothing) {
    // A section whose pages are reserved and never committed: the view maps, but none of the
    // block's 1056 bytes are there to be read.
    auto block = blockpub::SharedBlock::Create({.reserveOnly = true}).value();
    ExpectMessageBox(viewer().Press(), NoViewMessage);
    EXPECT_EQ(viewer().MemoLines(), Lines{"Memo1"});
}

TEST_F(ViewerPress, AfterAFailedPressAPressWithABlockReadsIt) {
    ExpectMessageBox(viewer().Press(), NoBlockMessage);
    auto block = CreateBlock({0, {"a", "b", "c", "d"}, {0, 1, 2, 3, 4, 5, 6, 7}});
    const PressOutcome press = viewer().Press();
    EXPECT_FALSE(press.box.has_value());
    EXPECT_EQ(press.newLines, (Lines{"a", "c", "b", "d", "2", "3", "0", "1", "4", "5", "6", "7"}));
}

// A block and the twelve lines that one press must append for it: text[0], text[2], text[1],
// text[3], value[2], value[3], value[0], value[1], value[4] .. value[7]; texts up to their first
// NUL and never past their 255 bytes, numbers in plain signed decimal.
struct BlockCase {
    const char* name;
    BlockContent block;
    Lines lines;
};

void PrintTo(const BlockCase& row, std::ostream* out) { *out << row.name; }

const std::string FullA(255, 'A');
const std::string FullZ(255, 'Z');

// clang-format off
const BlockCase BlockCases[] = {
    {"DistinctFields",
     {0, {"alpha", "bravo", "charlie", "delta"}, {10, 11, 12, 13, 14, 15, 16, 17}},
     {"alpha", "charlie", "bravo", "delta", "12", "13", "10", "11", "14", "15", "16", "17"}},
    {"AnEmptyTextKeepsItsPlace",
     {0, {"first", "second", "", "fourth"}, {0, 1, 2, 3, 4, 5, 6, 7}},
     {"first", "", "second", "fourth", "2", "3", "0", "1", "4", "5", "6", "7"}},
    {"AllTextsEmptyAndAllNumbersZero",
     {0, {"", "", "", ""}, {0, 0, 0, 0, 0, 0, 0, 0}},
     {"", "", "", "", "0", "0", "0", "0", "0", "0", "0", "0"}},
    // text[0] fills its field; text[1], right behind it, must not run into its line.
    {"FullTextWithoutNulStopsAtItsField",
     {0, {FullA, "NEXT", "c", "d"}, {0, 1, 2, 3, 4, 5, 6, 7}},
     {FullA, "c", "NEXT", "d", "2", "3", "0", "1", "4", "5", "6", "7"}},
    // text[3] fills its field and value[0] behind it holds the bytes "ZZZZ".
    {"LastTextFullBeforeTheNumbers",
     {0, {"a", "b", "c", FullZ}, {0x5A5A5A5A, 1, 2, 3, 4, 5, 6, 7}},
     {"a", "c", "b", FullZ, "2", "3", "1515870810", "1", "4", "5", "6", "7"}},
    {"TextEndsAtItsFirstNul",
     {0, {std::string("abc\0def", 7), "b", std::string("\0hidden", 7), "d"}, {0, 1, 2, 3, 4, 5, 6, 7}},
     {"abc", "", "b", "d", "2", "3", "0", "1", "4", "5", "6", "7"}},
    {"NegativeNumbers",
     {0, {"a", "b", "c", "d"}, {INT32_MIN, -1, -2, -10, -100, -65536, -2147483647, -123456789}},
     {"a", "c", "b", "d", "-2", "-10", "-2147483648", "-1", "-100", "-65536", "-2147483647",
      "-123456789"}},
    {"LargeNumbersWithoutGroupingOrPadding",
     {0, {"a", "b", "c", "d"}, {INT32_MAX, 1000000, 7, 0, 65536, 100, 99999, 1}},
     {"a", "c", "b", "d", "7", "0", "2147483647", "1000000", "65536", "100", "99999", "1"}},
    {"TextsShownAsTheyStand",
     {0, {"  padded  ", "it's \"quoted\"", "%i %s", "\xE9t\xE9 \xFC"}, {0, 1, 2, 3, 4, 5, 6, 7}},
     {"  padded  ", "%i %s", "it's \"quoted\"", "\xE9t\xE9 \xFC", "2", "3", "0", "1", "4", "5", "6", "7"}},
    {"LeadWordIsNotShown",
     {0xFFFFFFFF, {"a", "b", "c", "d"}, {0, 1, 2, 3, 4, 5, 6, 7}},
     {"a", "c", "b", "d", "2", "3", "0", "1", "4", "5", "6", "7"}},
};
// clang-format on

class ViewerPressWithBlock : public ViewerTest, public testing::WithParamInterface<BlockCase> {};

TEST_P(ViewerPressWithBlock, AppendsTheTwelveLinesInTheirOrder) {
    const BlockCase& row = GetParam();
    auto block = CreateBlock(row.block);
    const PressOutcome press = viewer().Press();
    ASSERT_TRUE(press.settled);
    EXPECT_FALSE(press.box.has_value()) << press.box->text;
    EXPECT_EQ(press.newLines, row.lines);
    EXPECT_EQ(viewer().MemoLines(), Concat({{"Memo1"}, row.lines}));
}

INSTANTIATE_TEST_SUITE_P(Blocks, ViewerPressWithBlock, testing::ValuesIn(BlockCases),
                         test_helpers::CaseName);

TEST_F(ViewerPress, TwoPressesAppendTwoGroupsEachInTheFixedOrder) {
    auto block = CreateBlock({0, {"one", "two", "three", "four"}, {1, 2, 3, 4, 5, 6, 7, 8}});
    const Lines first = {"one", "three", "two", "four", "3", "4", "1", "2", "5", "6", "7", "8"};
    ASSERT_EQ(viewer().Press().newLines, first);

    viewer_test::Publish(block,
                         {0, {"five", "six", "seven", "eight"}, {-1, -2, -3, -4, -5, -6, -7, -8}});
    const Lines second = {"five", "seven", "six", "eight", "-3", "-4",
                          "-1",   "-2",    "-5",  "-6",    "-7", "-8"};
    EXPECT_EQ(viewer().Press().newLines, second);
    EXPECT_EQ(viewer().MemoLines(), Concat({{"Memo1"}, first, second}));
}

TEST_F(ViewerPress, ChangingOnlyTheLeadWordShowsNothingNew) {
    BlockContent content{0x11111111, {"a", "b", "c", "d"}, {0, 1, 2, 3, 4, 5, 6, 7}};
    auto block = CreateBlock(content);
    const Lines group = {"a", "c", "b", "d", "2", "3", "0", "1", "4", "5", "6", "7"};
    ASSERT_EQ(viewer().Press().newLines, group);
    block.Write().SetLeadWord(0xCAFEF00D);
    EXPECT_EQ(viewer().Press().newLines, group);
}

// The block of the publisher that users run, read by the viewer from another process, before
// and after the publisher ends.
TEST_F(ViewerPress, ReadsTheBlockThatBlockpubPublishes) {
    auto publisher = win32::ChildProcess::Start(
                         win32::PathBeside("blockpub.exe"),
                         {"--text", "0=from blockpub", "--value", "2=-42", "--lead-word", "9"},
                         {.captureOutput = true})
                         .value();
    // Ready once the block can be opened.
    std::optional<blockpub::SharedBlock> opened;
    win32::WaitUntil(
        [&] {
            if (auto block = blockpub::SharedBlock::Open()) opened.emplace(std::move(*block));
            return opened.has_value();
        },
        20000, 10);
    ASSERT_TRUE(opened.has_value()) << publisher.Errors();
    opened.reset();

    const Lines published = {
        "from blockpub", "text[2]", "text[1]", "text[3]", "-42", "3", "0", "1", "4", "5", "6", "7"};
    EXPECT_EQ(viewer().Press().newLines, published);
    auto stopper =
        win32::ChildProcess::Start(win32::PathBeside("blockpub.exe"), {"--stop"}, {}).value();
    EXPECT_EQ(stopper.WaitForExit(30000), std::optional<DWORD>(0u));
    EXPECT_EQ(publisher.WaitForExit(30000), std::optional<DWORD>(0u));

    // blockpub has ended and let the block go; the viewer's own handle and view keep it, so the
    // next press reads it again.
    const PressOutcome afterPublisher = viewer().Press();
    ASSERT_TRUE(afterPublisher.settled);
    EXPECT_FALSE(afterPublisher.box.has_value()) << afterPublisher.box->text;
    EXPECT_EQ(afterPublisher.newLines, published);
}

// The numbers are rewritten while the viewer reads them: each number line is one of the two
// words the block ever held, never one put together from bytes of both.
using viewer_testing::FlipCase;
using viewer_testing::FlipCases;

class ViewerPressWhileWritten : public ViewerTest, public testing::WithParamInterface<FlipCase> {};

TEST_P(ViewerPressWhileWritten, ShowsEachNumberAsOneOfTheStoredWords) {
    constexpr int Presses = 150;
    const FlipCase& row = GetParam();
    const std::string first = std::to_string(static_cast<int32_t>(row.first));
    const std::string second = std::to_string(static_cast<int32_t>(row.second));
    auto block = CreateBlock({0, {"a", "b", "c", "d"}, {}});
    const auto flipper = viewer_testing::NumberFlipper::Start(block.Bytes(), row.first, row.second);
    ASSERT_TRUE(flipper) << flipper.error();

    std::set<std::string> seen;
    for (int press = 1; press <= Presses; ++press) {
        SCOPED_TRACE("press " + std::to_string(press));
        const PressOutcome outcome = viewer().Press();
        ASSERT_TRUE(outcome.settled);
        ASSERT_EQ(outcome.newLines.size(), 12u);
        EXPECT_EQ(Lines(outcome.newLines.begin(), outcome.newLines.begin() + 4),
                  (Lines{"a", "c", "b", "d"}));
        for (std::size_t line = 4; line < 12; ++line) {
            const std::string& number = outcome.newLines[line];
            ASSERT_TRUE(number == first || number == second)
                << "line " << line + 1 << " shows " << number << ", which the block never held";
            seen.insert(number);
        }
    }
    // Both words came up: the numbers really were rewritten while the viewer read them.
    EXPECT_EQ(seen.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Words, ViewerPressWhileWritten, testing::ValuesIn(FlipCases),
                         test_helpers::CaseName);

}  // namespace
