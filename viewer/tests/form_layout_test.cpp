// Form1 as a user and a window-finding tool see it: where it is, which controls it holds, their
// places, window classes, texts and styles, and the font they show.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "win32/unique_handle.h"
#include "viewer_fixture.h"

namespace {

using viewer_test::ViewerTest;
using window_driver::ChildWindows;
using window_driver::ClassName;
using window_driver::RectInClient;
using window_driver::ScreenRect;
using window_driver::WindowText;

using ViewerForm = ViewerTest;

TEST_F(ViewerForm, OuterRectangleIsAt201And170And783By540) {
    const RECT rect = ScreenRect(viewer().Form());
    EXPECT_EQ(rect.left, 201);
    EXPECT_EQ(rect.top, 170);
    EXPECT_EQ(rect.right - rect.left, 783);
    EXPECT_EQ(rect.bottom - rect.top, 540);
}

TEST_F(ViewerForm, HoldsExactlyFiveVisibleControlsAndNoWindowForTheTimer) {
    std::vector<std::string> classes;
    for (HWND child : ChildWindows(viewer().Form()))
        if (IsWindowVisible(child)) classes.push_back(ClassName(child));
    std::sort(classes.begin(), classes.end());
    EXPECT_EQ(classes, (std::vector<std::string>{"TButton", "TEdit", "TEdit", "TEdit", "TMemo"}));
}

// One row of the form's table: a control found by its window class and text.
struct ControlCase {
    const char* className;
    const char* text;  // the memo's: its one line
    int left, top, width, height;
};

void PrintTo(const ControlCase& control, std::ostream* out) { *out << control.text; }

const ControlCase ControlCases[] = {
    {"TEdit", "Edit1", 112, 112, 121, 21},  {"TButton", "Button1", 120, 64, 75, 25},
    {"TEdit", "Edit2", 112, 144, 121, 21},  {"TEdit", "Edit3", 112, 176, 121, 21},
    {"TMemo", "Memo1", 288, 128, 201, 225},
};

class ViewerControl : public ViewerTest, public testing::WithParamInterface<ControlCase> {
protected:
    // The memo's text may end with its line's CR LF, so it is found by its class alone.
    HWND Find() {
        const ControlCase& control = GetParam();
        return std::string_view(control.className) == "TMemo"
                   ? viewer().ControlOfClass("TMemo")
                   : viewer().Control(control.className, control.text);
    }
};

TEST_P(ViewerControl, SitsAtItsPlaceInTheClientArea) {
    const ControlCase& control = GetParam();
    HWND window = Find();
    ASSERT_NE(window, nullptr) << "no " << control.className << " showing " << control.text;
    const RECT rect = RectInClient(window, viewer().Form());
    EXPECT_EQ(rect.left, control.left);
    EXPECT_EQ(rect.top, control.top);
    EXPECT_EQ(rect.right - rect.left, control.width);
    EXPECT_EQ(rect.bottom - rect.top, control.height);
}

TEST_P(ViewerControl, ShowsItsText) {
    const ControlCase& control = GetParam();
    HWND window = Find();
    ASSERT_NE(window, nullptr);
    const std::string text = WindowText(window);
    if (std::string_view(control.className) == "TMemo")
        EXPECT_EQ(window_driver::SplitLines(text), std::vector<std::string>{control.text}) << text;
    else
        EXPECT_EQ(text, control.text);
}

// The edit-based controls, whose character positions can be read from outside.
const ControlCase EditCases[] = {ControlCases[0], ControlCases[2], ControlCases[3],
                                 ControlCases[4]};

class ViewerEditFont : public ViewerControl {};

// The font of an edit control as it lays out its text: where each character starts
// (EM_POSFROMCHAR) must match the widths of the same text in the form's font, height -11
// "MS Sans Serif", measured here. The font handle itself is read by the test below.
TEST_P(ViewerEditFont, IsTheFormsFont) {
    const ControlCase& control = GetParam();
    HWND window = Find();
    ASSERT_NE(window, nullptr);

    LOGFONTA wanted{};
    wanted.lfHeight = -11;
    wanted.lfCharSet = DEFAULT_CHARSET;
    lstrcpyA(wanted.lfFaceName, "MS Sans Serif");
    const win32::UniqueGdiObject<HFONT> font(CreateFontIndirectA(&wanted));
    ASSERT_TRUE(font);
    const win32::UniqueMemoryDc memoryDc(CreateCompatibleDC(nullptr));
    HDC dc = memoryDc.get();
    HGDIOBJ previous = SelectObject(dc, font.get());

    const std::string text = control.text;
    const LRESULT origin = SendMessageA(window, EM_POSFROMCHAR, 0, 0);
    for (std::size_t i = 1; i < text.size(); ++i) {
        SIZE extent{};
        GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(i), &extent);
        const LRESULT position = SendMessageA(window, EM_POSFROMCHAR, i, 0);
        const int advance =
            static_cast<short>(LOWORD(position)) - static_cast<short>(LOWORD(origin));
        EXPECT_EQ(advance, extent.cx) << "start of character " << i << " of " << text;
    }

    SelectObject(dc, previous);
}

INSTANTIATE_TEST_SUITE_P(FormTable, ViewerEditFont, testing::ValuesIn(EditCases),
                         [](const testing::TestParamInfo<ControlCase>& row) {
                             return std::string(row.param.text);
                         });

// The font every control shows is the form's: height -11, "MS Sans Serif".
TEST_P(ViewerControl, ShowsTheFormsFontOfHeightMinus11MsSansSerif) {
    HWND window = Find();
    ASSERT_NE(window, nullptr);
    const auto font = viewer_testing::ReadControlFont(viewer(), window);
    ASSERT_TRUE(font.has_value()) << "font_probe.dll did not answer";
    ASSERT_TRUE(font->set) << "the control has no font set and shows the system font";
    EXPECT_EQ(font->font.lfHeight, -11);
    EXPECT_STREQ(font->font.lfFaceName, "MS Sans Serif");
    EXPECT_EQ(font->font.lfWeight, FW_NORMAL) << "Font.Style is empty: not bold";
    EXPECT_FALSE(font->font.lfItalic || font->font.lfUnderline || font->font.lfStrikeOut);
}

TEST_P(ViewerControl, IsTheMatchingStandardControl) {
    const ControlCase& control = GetParam();
    HWND window = Find();
    ASSERT_NE(window, nullptr);
    const auto style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    const std::string_view className = control.className;
    EXPECT_TRUE(style & WS_TABSTOP) << "Tab must reach every control";
    if (className == "TButton") {
        EXPECT_EQ(style & BS_TYPEMASK, static_cast<DWORD>(BS_PUSHBUTTON)) << std::hex << style;
    } else {
        // Only an edit control understands EM_SETSEL and EM_GETSEL: selecting all of the text
        // must give back a selection from 0 to the text's end.
        SendMessageA(window, EM_SETSEL, 0, -1);
        const auto selection = static_cast<DWORD>(SendMessageA(window, EM_GETSEL, 0, 0));
        EXPECT_EQ(LOWORD(selection), 0u);
        EXPECT_EQ(static_cast<std::size_t>(HIWORD(selection)), WindowText(window).size());
        // The memo is a multi-line edit that wraps words and has no scroll bars; the edits are
        // single-line.
        if (className == "TMemo") {
            EXPECT_TRUE(style & ES_MULTILINE);
            EXPECT_FALSE(style & ES_AUTOHSCROLL) << "a memo that wraps does not scroll sideways";
            EXPECT_FALSE(style & (WS_HSCROLL | WS_VSCROLL)) << "no scroll bars";
        } else {
            EXPECT_FALSE(style & ES_MULTILINE);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FormTable, ViewerControl, testing::ValuesIn(ControlCases),
                         [](const testing::TestParamInfo<ControlCase>& row) {
                             return std::string(row.param.text);
                         });

}  // namespace
