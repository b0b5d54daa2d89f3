// The viewer over a long run and at its end: each press lets go of an earlier handle or view
// only when it puts a new one in its place, so the block lives on through the viewer once its
// publisher has let it go; many presses leave no handles or views behind, thousands of lines all
// stay in the memo, and closing the form ends the program with 0 and lets the block go.
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "block_content.h"
#include "viewer_fixture.h"

namespace {

using viewer_driver::PressOutcome;
using viewer_test::BlockContent;
using viewer_test::CreateBlock;
using viewer_test::ViewerTest;
using viewer_testing::ObjectHandleCount;

using Lines = std::vector<std::string>;
using Bytes = std::vector<std::byte>;

using ViewerLifetime = ViewerTest;

constexpr char NoBlockMessage[] = "Could not open file mapping object.";
constexpr char NoViewMessage[] = "Could not map view of file.";

// The base addresses of the viewer's views that hold `content` (a block's 1056 bytes).
std::set<uintptr_t> ViewsHolding(const viewer_driver::Viewer& viewer, const Bytes& content) {
    std::set<uintptr_t> bases;
    for (const auto& view : viewer_testing::MappedViews(viewer.Process()))
        if (view.head == content) bases.insert(view.base);
    return bases;
}

Bytes Copy(std::span<const std::byte> bytes) { return Bytes(bytes.begin(), bytes.end()); }

// Lets everyone (the viewer's user included) open the block with `access` and no more. Granted
// only FILE_MAP_READ, the viewer's open with all access is refused, as it would be for a block
// of another user's; our own handle keeps the rights it was made with.
bool AllowBlockAccess(HANDLE mapping, DWORD access) {
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone))
        return false;
    alignas(DWORD) unsigned char aclBytes[128];
    auto* acl = reinterpret_cast<ACL*>(aclBytes);
    SECURITY_DESCRIPTOR descriptor{};
    const bool set = InitializeAcl(acl, sizeof aclBytes, ACL_REVISION) &&
                     AddAccessAllowedAce(acl, ACL_REVISION, access, everyone) &&
                     InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
                     SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE) &&
                     SetKernelObjectSecurity(mapping, DACL_SECURITY_INFORMATION, &descriptor);
    FreeSid(everyone);
    return set;
}

void ExpectBox(const PressOutcome& outcome, const char* message) {
    ASSERT_TRUE(outcome.settled);
    ASSERT_TRUE(outcome.box.has_value()) << "lines appended: " << outcome.newLines.size();
    EXPECT_EQ(outcome.box->text, message);
    EXPECT_EQ(outcome.newLines, Lines{});
}

// What has happened before the form is closed; the exit code must be 0 after each.
enum class Before { Nothing, FailedPress, SuccessfulPress };

const char* BeforeName(Before before) {
    switch (before) {
        case Before::Nothing:
            return "Nothing";
        case Before::FailedPress:
            return "FailedPress";
        case Before::SuccessfulPress:
            return "SuccessfulPress";
    }
    return "Unknown";
}

void PrintTo(Before before, std::ostream* out) { *out << BeforeName(before); }

class ViewerClose : public ViewerTest, public testing::WithParamInterface<Before> {};

// After a successful press the viewer's handle is open on the block to the end; the end lets
// it go (ours is then the only one left).
TEST_P(ViewerClose, EndsTheProgramWithExitCodeZero) {
    std::optional<blockpub::SharedBlock> block;
    if (GetParam() == Before::SuccessfulPress) block.emplace(CreateBlock({}));
    if (GetParam() != Before::Nothing) {
        ASSERT_TRUE(viewer().Press().settled);
    }
    if (block) {
        EXPECT_EQ(ObjectHandleCount(block->Mapping()), std::optional<unsigned long>(2u))
            << "ours and the viewer's";
    }
    EXPECT_EQ(viewer().Close(), std::optional<DWORD>(0u));
    if (block) {
        EXPECT_EQ(ObjectHandleCount(block->Mapping()), std::optional<unsigned long>(1u))
            << "ours alone";
    }
}

INSTANTIATE_TEST_SUITE_P(After, ViewerClose,
                         testing::Values(Before::Nothing, Before::FailedPress,
                                         Before::SuccessfulPress),
                         [](const testing::TestParamInfo<Before>& row) {
                             return std::string(BeforeName(row.param));
                         });

// Each press opens and maps the block afresh; the viewer lets the previous press's handle and
// view go once the new ones are in their place, so however many presses, it holds at most one
// of each.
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
        ASSERT_LE(viewer_testing::CountViewsHolding(viewer().Process(), block.Bytes()), 1u);
    }
}

// The same for presses whose view cannot be read: the view that is refused is not kept either.
TEST_F(ViewerLifetime, ManyRefusedViewsLeaveNoViewsBehind) {
    constexpr int Presses = 20;
    auto block = blockpub::SharedBlock::Create({.reserveOnly = true}).value();
    const auto reservedViews = [&] {
        std::size_t count = 0;
        for (const auto& view : viewer_testing::MappedViews(viewer().Process()))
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

// The publisher lets the block go after the first press; the viewer's handle and view keep it,
// and each press opens its new handle before it closes the old one, so press after press reads
// the same twelve lines again. The block goes when the viewer ends.
TEST_F(ViewerLifetime, TheBlockOutlivesItsPublisherThroughTheViewer) {
    const Lines group = {"kept", "the", "alive", "viewer", "3", "4", "1", "2", "5", "6", "7", "8"};
    {
        auto block = CreateBlock({0, {"kept", "alive", "the", "viewer"}, {1, 2, 3, 4, 5, 6, 7, 8}});
        ASSERT_EQ(viewer().Press().newLines, group);
    }
    for (int press = 2; press <= 4; ++press) {
        SCOPED_TRACE("press " + std::to_string(press));
        const PressOutcome outcome = viewer().Press();
        ASSERT_TRUE(outcome.settled);
        EXPECT_FALSE(outcome.box.has_value()) << outcome.box->text;
        EXPECT_EQ(outcome.newLines, group);
    }
    ASSERT_EQ(viewer().Close(), std::optional<DWORD>(0u));
    const auto opened = blockpub::SharedBlock::Open();
    ASSERT_FALSE(opened.has_value()) << "the block is still there after the viewer ended";
    EXPECT_EQ(opened.error().kind, blockpub::BlockError::Kind::NotFound) << opened.error().message;
}

// An open that is refused leaves the viewer without a handle (it closes the one it had) and
// changes nothing else: the earlier view stays mapped where it was, however often the open
// fails, until a press that opens and maps again puts its own view in its place.
TEST_F(ViewerLifetime, ARefusedOpenLetsTheHandleGoAndKeepsTheEarlierView) {
    auto block = CreateBlock({0, {"refused", "then", "open", "again"}, {9, 8, 7, 6, 5, 4, 3, 2}});
    const Bytes content = Copy(block.Bytes());
    ASSERT_EQ(viewer().Press().newLines.size(), 12u);
    ASSERT_EQ(ObjectHandleCount(block.Mapping()), std::optional<unsigned long>(2u))
        << "ours and the viewer's";
    const std::set<uintptr_t> firstView = ViewsHolding(viewer(), content);
    ASSERT_EQ(firstView.size(), 1u);

    ASSERT_TRUE(AllowBlockAccess(block.Mapping(), FILE_MAP_READ)) << "error " << GetLastError();
    for (int press = 2; press <= 3; ++press) {
        SCOPED_TRACE("refused press " + std::to_string(press));
        ExpectBox(viewer().Press(), NoBlockMessage);
        EXPECT_EQ(ObjectHandleCount(block.Mapping()), std::optional<unsigned long>(1u))
            << "ours alone";
        EXPECT_EQ(ViewsHolding(viewer(), content), firstView) << "the earlier view, unmoved";
    }

    ASSERT_TRUE(AllowBlockAccess(block.Mapping(), FILE_MAP_ALL_ACCESS))
        << "error " << GetLastError();
    EXPECT_EQ(viewer().Press().newLines,
              (Lines{"refused", "open", "then", "again", "7", "6", "9", "8", "5", "4", "3", "2"}));
    EXPECT_EQ(ObjectHandleCount(block.Mapping()), std::optional<unsigned long>(2u))
        << "ours and the viewer's";
    EXPECT_EQ(ViewsHolding(viewer(), content).size(), 1u);
}

// A press that opens a block but cannot read its view keeps the new handle and lets the earlier
// view go, even the view of another block that a refused open had left in place.
TEST_F(ViewerLifetime, AFailedMapLetsTheEarlierViewGo) {
    Bytes firstContent;
    {
        auto first =
            CreateBlock({0, {"an", "earlier", "block", "here"}, {1, 1, 2, 3, 5, 8, 13, 21}});
        firstContent = Copy(first.Bytes());
        ASSERT_EQ(viewer().Press().newLines.size(), 12u);
        ASSERT_TRUE(AllowBlockAccess(first.Mapping(), FILE_MAP_READ)) << "error " << GetLastError();
        ExpectBox(viewer().Press(), NoBlockMessage);
        ASSERT_EQ(ViewsHolding(viewer(), firstContent).size(), 1u) << "kept by the refused open";
    }
    // The viewer holds a view of the first block but no handle, so its name is free again.
    auto unreadable = blockpub::SharedBlock::Create({.reserveOnly = true}).value();
    ExpectBox(viewer().Press(), NoViewMessage);
    EXPECT_EQ(ViewsHolding(viewer(), firstContent).size(), 0u);
    EXPECT_EQ(ObjectHandleCount(unreadable.Mapping()), std::optional<unsigned long>(2u))
        << "ours and the viewer's";
    EXPECT_EQ(viewer().Close(), std::optional<DWORD>(0u));
    EXPECT_EQ(ObjectHandleCount(unreadable.Mapping()), std::optional<unsigned long>(1u))
        << "ours alone";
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
    const std::string text = window_driver::WindowText(viewer().ControlOfClass("TMemo"));
    ASSERT_GT(text.size(), 32767u) << "the test must go past a plain edit's limit";
    ASSERT_EQ(lines.size(), 1u + 12u * Presses);
    EXPECT_EQ(lines[0], "Memo1");
    for (int press = 0; press < Presses; ++press) {
        const Lines expected = {"press " + std::to_string(press),
                                "group",
                                filler,
                                filler,
                                "0",
                                "0",
                                std::to_string(press),
                                "0",
                                "0",
                                "0",
                                "0",
                                std::to_string(-press)};
        const auto first = lines.begin() + 1 + 12 * press;
        ASSERT_EQ(Lines(first, first + 12), expected) << "group " << press;
    }
}

}  // namespace
