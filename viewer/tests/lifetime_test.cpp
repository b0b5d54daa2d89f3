// The viewer over a long run and at its end: many presses leave no handles or views behind,
// thousands of lines all stay in the memo, and closing the form ends the program with 0.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "block_content.h"
#include "viewer_fixture.h"

namespace {

using viewer_driver::ObjectHandleCount;
using viewer_driver::PressOutcome;
using viewer_test::BlockContent;
using viewer_test::CreateBlock;
using viewer_test::ViewerTest;

using Lines = std::vector<std::string>;

using ViewerLifetime = ViewerTest;

// What has happened before the form is closed; the exit code must be 0 after each.
enum class Before { Nothing, FailedPress, SuccessfulPress };

const char* BeforeName(Before before) {
    switch (before) {
    case Before::Nothing: return "Nothing";
    case Before::FailedPress: return "FailedPress";
    case Before::SuccessfulPress: return "SuccessfulPress";
    }
    return "Unknown";
}

void PrintTo(Before before, std::ostream* out) { *out << BeforeName(before); }

class ViewerClose : public ViewerTest, public testing::WithParamInterface<Before> {};

TEST_P(ViewerClose, EndsTheProgramWithExitCodeZero) {
    std::optional<info_block::SharedBlock> block;
    if (GetParam() == Before::SuccessfulPress) block.emplace(CreateBlock({}));
    if (GetParam() != Before::Nothing) {
        ASSERT_TRUE(viewer().Press().settled);
    }
    EXPECT_EQ(viewer().Close(), std::optional<DWORD>(0u));
}

INSTANTIATE_TEST_SUITE_P(After, ViewerClose,
                         testing::Values(Before::Nothing, Before::FailedPress, Before::SuccessfulPress),
                         [](const testing::TestParamInfo<Before>& row) { return std::string(BeforeName(row.param)); });

// Each press opens and maps the block afresh; the viewer lets the previous press's handle and
// view go first, so however many presses, it holds at most one of each.
TEST_F(ViewerLifetime, ManyPressesKeepOneHandleAndOneViewOfTheBlock) {
    constexpr int Presses = 150;
    auto block = CreateBlock({0, {"handles", "stay", "flat", "here"}, {1, 2, 3, 4, 5, 6, 7, 8}});
    ASSERT_EQ(ObjectHandleCount(block.Mapping()), std::optional<unsigned long>(1u)) << "ours alone";
    for (int press = 1; press <= Presses; ++press) {
        SCOPED_TRACE("press " + std::to_string(press));
        const PressOutcome outcome = viewer().Press();
        ASSERT_TRUE(outcome.settled);
        ASSERT_EQ(outcome.newLines.size(), 12u);
        const auto handles = ObjectHandleCount(block.Mapping());
        ASSERT_TRUE(handles.has_value());
        ASSERT_LE(*handles, 2u) << "ours and at most one of the viewer's";
        ASSERT_LE(viewer_driver::CountViewsHolding(viewer().Process(), block.Bytes()), 1u);
    }
}

// The same for presses whose view cannot be read: the view that is refused is not kept either.
TEST_F(ViewerLifetime, ManyRefusedViewsLeaveNoViewsBehind) {
    constexpr int Presses = 20;
    auto block = info_block::SharedBlock::Create({.reserveOnly = true});
    const auto reservedViews = [&] {
        std::size_t count = 0;
        for (const auto& view : viewer_driver::MappedViews(viewer().Process()))
            if (view.firstState == MEM_RESERVE) ++count;
        return count;
    };
    const std::size_t before = reservedViews();
    for (int press = 1; press <= Presses; ++press) {
        SCOPED_TRACE("press " + std::to_string(press));
        const PressOutcome outcome = viewer().Press();
        ASSERT_TRUE(outcome.settled);
        ASSERT_TRUE(outcome.box.has_value());
        const auto handles = ObjectHandleCount(block.Mapping());
        ASSERT_TRUE(handles.has_value());
        ASSERT_LE(*handles, 2u) << "ours and at most one of the viewer's";
        ASSERT_LE(reservedViews(), before + 1);
    }
}

// Thousands of lines, past the 32 K characters at which a plain multi-line edit stops taking
// text: every group is there, complete and in order.
TEST_F(ViewerLifetime, ThousandsOfLinesAreAllKept) {
    constexpr int Presses = 500;
    const std::string filler(40, '.');
    BlockContent content{0, {"", filler, "group", filler}, {0, 0, 0, 0, 0, 0, 0, 0}};
    auto block = CreateBlock(content);
    for (int press = 0; press < Presses; ++press) {
        block.Write().SetText(0, "press " + std::to_string(press));
        block.Write().SetValue(0, press);
        block.Write().SetValue(7, -press);
        const PressOutcome outcome = viewer().Press();
        ASSERT_TRUE(outcome.settled) << "press " << press;
        ASSERT_EQ(outcome.newLines.size(), 12u) << "press " << press;
    }

    const Lines lines = viewer().MemoLines();
    const std::string text = viewer_driver::WindowText(viewer().ControlOfClass("TMemo"));
    ASSERT_GT(text.size(), 32767u) << "the test must go past a plain edit's limit";
    ASSERT_EQ(lines.size(), 1u + 12u * Presses);
    EXPECT_EQ(lines[0], "Memo1");
    for (int press = 0; press < Presses; ++press) {
        const Lines expected = {"press " + std::to_string(press), "group", filler, filler, "0", "0",
                                std::to_string(press), "0", "0", "0", "0", std::to_string(-press)};
        const auto first = lines.begin() + 1 + 12 * press;
        ASSERT_EQ(Lines(first, first + 12), expected) << "group " << press;
    }
}

}  // namespace
