// The keyboard on Form1: Tab walks the controls in their tab order; Return and Space press the
// button that has the focus, and Return in an edit box presses nothing; typing stays in its box;
// an idle form changes nothing although its timer ticks.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "block_content.h"
#include "viewer_fixture.h"
#include "testing/test_helpers.h"

namespace {

using viewer_test::ViewerTest;
using window_driver::WindowText;

struct Snapshot {
    std::vector<std::string> memoLines;
    std::string edit1, edit2, edit3, button;
    bool operator==(const Snapshot&) const = default;
};

void PrintTo(const Snapshot& shot, std::ostream* out) {
    *out << "edits '" << shot.edit1 << "' '" << shot.edit2 << "' '" << shot.edit3 << "', button '"
         << shot.button << "', " << shot.memoLines.size() << " memo lines";
    for (const std::string& line : shot.memoLines) *out << " '" << line << "'";
}

class ViewerKeyboard : public ViewerTest {
protected:
    HWND Edit(const char* text) { return viewer().Control("TEdit", text); }

    Snapshot Take() {
        Snapshot shot;
        shot.memoLines = viewer().MemoLines();
        const auto edits = EditsInTabOrder();
        shot.edit1 = WindowText(edits[0]);
        shot.edit2 = WindowText(edits[1]);
        shot.edit3 = WindowText(edits[2]);
        shot.button = WindowText(viewer().ControlOfClass("TButton"));
        return shot;
    }

    // Found once by their first texts, which typing may change later.
    std::vector<HWND> EditsInTabOrder() {
        if (edits_.empty()) edits_ = {Edit("Edit1"), Edit("Edit2"), Edit("Edit3")};
        return edits_;
    }

private:
    std::vector<HWND> edits_;
};

TEST_F(ViewerKeyboard, TabWalksEdit1Button1Edit2Edit3Memo1AndRoundAgain) {
    const std::vector<HWND> edits = EditsInTabOrder();
    HWND button = viewer().Control("TButton", "Button1");
    HWND memo = viewer().ControlOfClass("TMemo");
    for (HWND control : {edits[0], edits[1], edits[2], button, memo}) ASSERT_NE(control, nullptr);
    const std::vector<std::pair<HWND, const char*>> order = {
        {button, "Button1"}, {edits[1], "Edit2"}, {edits[2], "Edit3"},
        {memo, "Memo1"},     {edits[0], "Edit1"}, {button, "Button1"}};

    ASSERT_TRUE(viewer().Focus(edits[0]));
    HWND focused = edits[0];
    for (const auto& [expected, name] : order) {
        SCOPED_TRACE(std::string("Tab to ") + name);
        ASSERT_TRUE(viewer().PressKeyAndWaitForFocusToLeave(VK_TAB, focused))
            << "Tab did not move the focus";
        focused = viewer().FocusedControl();
        EXPECT_EQ(focused, expected);
    }
}

TEST_F(ViewerKeyboard, TabInTheMemoMovesOnInsteadOfTypingATab) {
    HWND memo = viewer().ControlOfClass("TMemo");
    ASSERT_NE(memo, nullptr);
    ASSERT_TRUE(viewer().Focus(memo));
    ASSERT_TRUE(viewer().PressKeyAndWaitForFocusToLeave(VK_TAB, memo));
    ASSERT_TRUE(viewer().Flush());
    EXPECT_EQ(viewer().MemoLines(), std::vector<std::string>{"Memo1"});
}

// A key on the focused control, with no block published: a press shows the box that says so.
struct KeyCase {
    const char* name;
    const char* control;  // the focused control, by its text
    WORD key;
    bool presses;
};

void PrintTo(const KeyCase& row, std::ostream* out) { *out << row.name; }

const KeyCase KeyCases[] = {
    {"ReturnOnButton1", "Button1", VK_RETURN, true},
    {"SpaceOnButton1", "Button1", VK_SPACE, true},
    // The form has no default button: Return in an edit box is not a press.
    {"ReturnInEdit1", "Edit1", VK_RETURN, false},
    {"ReturnInEdit2", "Edit2", VK_RETURN, false},
    {"ReturnInEdit3", "Edit3", VK_RETURN, false},
};

class ViewerKey : public ViewerKeyboard, public testing::WithParamInterface<KeyCase> {
protected:
    HWND Find() {
        const std::string_view name = GetParam().control;
        return viewer().Control(name == "Button1" ? "TButton" : "TEdit", name);
    }
};

TEST_P(ViewerKey, PressesButton1OnlyWhenItHasTheFocus) {
    const KeyCase& row = GetParam();
    HWND control = Find();
    ASSERT_NE(control, nullptr);
    const Snapshot before = Take();
    ASSERT_TRUE(viewer().Focus(control));

    if (row.presses) {
        const viewer_driver::PressOutcome press = viewer().PressWithKey(control, row.key);
        ASSERT_TRUE(press.settled) << "the key neither showed a box nor ended";
        ASSERT_TRUE(press.box.has_value()) << "the key pressed nothing";
        EXPECT_EQ(press.box->text, "Could not open file mapping object.");
        EXPECT_EQ(press.box->title, "blockpeek");
    } else {
        viewer().PostKey(control, row.key);
        // A press would have opened its box by the time the key and what followed it are handled.
        ASSERT_TRUE(viewer().Flush());
        const auto box = viewer().FindMessageBox();
        EXPECT_FALSE(box.has_value()) << "a box came up: " << box->text;
    }
    EXPECT_EQ(Take(), before) << "no line appended, no text changed";
    EXPECT_EQ(viewer().FocusedControl(), control) << "the focus stays";
}

INSTANTIATE_TEST_SUITE_P(Keys, ViewerKey, testing::ValuesIn(KeyCases), test_helpers::CaseName);

TEST_F(ViewerKeyboard, ReturnOnButton1WithABlockAppendsItsTwelveLines) {
    auto block = viewer_test::CreateBlock({0, {"a", "b", "c", "d"}, {0, 1, 2, 3, 4, 5, 6, 7}});
    HWND button = viewer().Control("TButton", "Button1");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(viewer().Focus(button));
    const viewer_driver::PressOutcome press = viewer().PressWithKey(button, VK_RETURN);
    ASSERT_TRUE(press.settled);
    EXPECT_FALSE(press.box.has_value());
    EXPECT_EQ(press.newLines, (std::vector<std::string>{"a", "c", "b", "d", "2", "3", "0", "1", "4",
                                                        "5", "6", "7"}));
}

TEST_F(ViewerKeyboard, TypingChangesOnlyTheBoxTypedInto) {
    const std::vector<HWND> edits = EditsInTabOrder();
    for (HWND edit : edits) ASSERT_NE(edit, nullptr);
    for (std::size_t typed = 0; typed < edits.size(); ++typed) {
        SCOPED_TRACE("typing into Edit" + std::to_string(typed + 1));
        Snapshot expected = Take();
        // At the end of the box's text, as a user who clicked after it would type.
        SendMessageA(edits[typed], EM_SETSEL, 0x7FFF, 0x7FFF);
        viewer().Type(edits[typed], "xy");
        ASSERT_TRUE(viewer().Flush());
        std::string* box[] = {&expected.edit1, &expected.edit2, &expected.edit3};
        *box[typed] += "xy";
        EXPECT_EQ(Take(), expected);
    }
}

TEST_F(ViewerKeyboard, IdleFormChangesNothingWhileItsTimerTicks) {
    const Snapshot before = Take();
    // Ten ticks of the 50 ms timer; the handler of each must leave everything as it was.
    Sleep(500);
    ASSERT_TRUE(viewer().Flush());
    EXPECT_EQ(Take(), before);
    EXPECT_EQ(before.memoLines, std::vector<std::string>{"Memo1"});
}

}  // namespace
