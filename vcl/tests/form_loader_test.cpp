// Building forms from descriptions: what a description sets and binds, and the description
// faults that must be reported as exceptions saying what and where, leaving nothing behind.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "test_form.h"
#include "vcl/exception.h"
#include "testing/test_helpers.h"
#include "window_driver/window_query.h"

namespace {

// Called by EnumThreadWindows for each window it finds. The LPARAM carries the address of the
// caller's bool, which is set to true on a match and left alone otherwise, so a later window of
// another class cannot undo an earlier match. Returning TRUE keeps the enumeration going.
BOOL CALLBACK NoteTestFormWindow(HWND window, LPARAM found) {
    if (window_driver::ClassName(window) == "TTestForm") *reinterpret_cast<bool*>(found) = true;
    return TRUE;
}

// Whether this test program has a form window of the test class; other test programs running
// at the same time have their own.
bool HasTestFormWindow() {
    // Must start as false, because the callback writes nothing when no window matches.
    bool found = false;
    // Lists the non-child windows of the calling thread, so this has to run on the thread that
    // created the forms. The return value is not needed: the answer comes back through found.
    EnumThreadWindows(GetCurrentThreadId(), NoteTestFormWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

// The window's rectangle in the client coordinates of its parent, which is how a description gives
// Left and Top of a control. GetWindowRect alone would answer in screen coordinates, which change
// with the form's position and frame.
RECT RectInParent(HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    // A RECT is laid out as two POINTs, hence the cast and the count of 2. The null source window
    // stands for the screen.
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// The description most tests here load. The expected numbers below are taken from it: a changed
// position, caption, font or interval has to be followed in those tests and in the table of
// ControlCase. The components stand in the order Edit1, Button1, Memo1, Timer1, which gives them
// the indexes 0 to 3 in the form.
constexpr const char* Form =
    "object TestForm: TTestForm\n"
    "  Left = 30\n"
    "  Top = 40\n"
    "  Width = 400\n"
    "  Height = 300\n"
    "  Caption = 'Test form'\n"
    "  Color = clBtnFace\n"
    "  Font.Charset = DEFAULT_CHARSET\n"
    "  Font.Color = clWindowText\n"
    "  Font.Height = -11\n"
    "  Font.Name = 'MS Sans Serif'\n"
    "  Font.Style = []\n"
    "  object Edit1: TEdit\n"
    "    Left = 10\n"
    "    Top = 20\n"
    "    Width = 121\n"
    "    Height = 21\n"
    "    TabOrder = 0\n"
    "    Text = 'Edit1'\n"
    "  end\n"
    "  object Button1: TButton\n"
    "    Left = 150\n"
    "    Top = 20\n"
    "    Width = 75\n"
    "    Height = 25\n"
    "    Caption = 'Button1'\n"
    "    TabOrder = 1\n"
    "    OnClick = Button1Click\n"
    "  end\n"
    "  object Memo1: TMemo\n"
    "    Left = 10\n"
    "    Top = 60\n"
    "    Width = 201\n"
    "    Height = 100\n"
    "    Lines.Strings = (\n"
    "      'Memo1')\n"
    "    TabOrder = 2\n"
    "  end\n"
    "  object Timer1: TTimer\n"
    "    Interval = 50\n"
    "    OnTimer = Timer1Timer\n"
    "    Left = 5\n"
    "    Top = 5\n"
    "  end\n"
    "end\n";

TEST(FormLoader, FieldsAreBoundToTheComponentsOfTheSameName) {
    auto form = FormFromText(Form);
    // These checks are ASSERTs because the lines after them dereference the fields; a null field
    // must end the test here rather than crash it.
    ASSERT_NE(form->Edit1, nullptr);
    ASSERT_NE(form->Button1, nullptr);
    ASSERT_NE(form->Memo1, nullptr);
    ASSERT_NE(form->Timer1, nullptr);
    EXPECT_EQ(form->Edit1->Name(), "Edit1");
    EXPECT_EQ(form->Button1->Name(), "Button1");
    EXPECT_EQ(form->Memo1->Name(), "Memo1");
    EXPECT_EQ(form->Timer1->Name(), "Timer1");
    EXPECT_EQ(form->Name(), "TestForm");
    // The form owns them, in the order of the description.
    ASSERT_EQ(form->ComponentCount(), 4u);
    // The first and the last of the four; together with the count above this pins both ends of the
    // order.
    EXPECT_EQ(form->Components(0), form->Edit1);
    EXPECT_EQ(form->Components(3), form->Timer1);
}

TEST(FormLoader, FormWindowIsPlacedAsDescribed) {
    auto form = FormFromText(Form);
    // Shows that the search does find the window of a living form. The fault tests below rely on
    // this when they take a false answer to mean that no window was left behind.
    EXPECT_TRUE(HasTestFormWindow());
    EXPECT_EQ(window_driver::ClassName(form->Handle()), "TTestForm");
    EXPECT_EQ(window_driver::WindowText(form->Handle()), "Test form");
    RECT rect;
    // A form is a top-level window, so its screen rectangle compares directly with Left and Top.
    // Width and Height are the outer size, frame and caption included: right minus left is 400,
    // bottom minus top is 300.
    GetWindowRect(form->Handle(), &rect);
    EXPECT_EQ(rect.left, 30);
    EXPECT_EQ(rect.top, 40);
    EXPECT_EQ(rect.right - rect.left, 400);
    EXPECT_EQ(rect.bottom - rect.top, 300);
}

struct ControlCase {
    // The component's name in the description, used both to find the control and to label the
    // case.
    const char* name;
    const char* windowClass;  // named after the component class
    const char* text;
    RECT rect;  // left, top, right, bottom in the form's client area
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ControlCase& c, std::ostream* out) { *out << c.name; }

class ControlsFromDescription : public testing::TestWithParam<ControlCase> {};

TEST_P(ControlsFromDescription, AreStandardControlsInTheirOwnClassWithTheFormsFont) {
    const ControlCase& c = GetParam();
    auto form = FormFromText(Form);
    // The cast yields null for a component that was not found as well as for one that is not a
    // windowed control, so the one check below covers both.
    auto* control = dynamic_cast<vcl::TWinControl*>(form->FindComponent(c.name));
    ASSERT_NE(control, nullptr);
    HWND window = control->Handle();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetParent(window), form->Handle());
    EXPECT_EQ(window_driver::ClassName(window), c.windowClass);
    EXPECT_EQ(window_driver::WindowText(window), c.text);
    const RECT rect = RectInParent(window);
    EXPECT_EQ(rect.left, c.rect.left);
    EXPECT_EQ(rect.top, c.rect.top);
    EXPECT_EQ(rect.right, c.rect.right);
    EXPECT_EQ(rect.bottom, c.rect.bottom);

    // Every control shows the one font of the form: height -11, "MS Sans Serif".
    const auto font = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
    // A null answer to WM_GETFONT would mean that the control was given no font and draws with the
    // system font.
    ASSERT_NE(font, nullptr);
    // Compares the handles themselves: the control has to use the form's own font object, not
    // another font that merely looks the same.
    EXPECT_EQ(font, form->FontHandle());
    LOGFONTA description{};
    // GetObjectA returns the number of bytes it stored. A full LOGFONTA shows that the handle is a
    // font and that the fields read below were filled in.
    ASSERT_EQ(GetObjectA(font, sizeof description, &description),
              static_cast<int>(sizeof description));
    EXPECT_EQ(description.lfHeight, -11);
    EXPECT_STREQ(description.lfFaceName, "MS Sans Serif");
    EXPECT_EQ(description.lfCharSet, DEFAULT_CHARSET);
    // Font.Style = [] in the description holds no fsBold, so the weight is the normal one.
    EXPECT_EQ(description.lfWeight, FW_NORMAL);
}

// Right and bottom are the position plus the size from the description. Edit1: 10 + 121 = 131 and
// 20 + 21 = 41. Button1: 150 + 75 = 225 and 20 + 25 = 45. Memo1: 10 + 201 = 211 and 60 + 100 =
// 160.
INSTANTIATE_TEST_SUITE_P(FormLoader, ControlsFromDescription,
                         testing::ValuesIn(std::vector<ControlCase>{
                             {"Edit1", "TEdit", "Edit1", {10, 20, 131, 41}},
                             {"Button1", "TButton", "Button1", {150, 20, 225, 45}},
                             {"Memo1", "TMemo", "Memo1", {10, 60, 211, 160}},
                         }),
                         test_helpers::CaseName);

TEST(FormLoader, ControlsBehaveAsTheStandardControls) {
    auto form = FormFromText(Form);
    // An EDIT answers EM_ messages; a BUTTON answers BM_CLICK with its click.
    SendMessageA(form->Edit1->Handle(), EM_SETSEL, 0, 2);
    // EM_GETSEL writes through these two pointers. With end starting at 0, a window that ignores
    // the messages fails the check for 2.
    DWORD start = 0, end = 0;
    SendMessageA(form->Edit1->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 2u);
    const auto memoStyle = static_cast<DWORD>(GetWindowLongA(form->Memo1->Handle(), GWL_STYLE));
    EXPECT_NE(memoStyle & ES_MULTILINE, 0u);
    EXPECT_NE(memoStyle & ES_WANTRETURN, 0u);
    // Masks three styles at once, so a single one of them being set fails the test. A multiline
    // edit without ES_AUTOHSCROLL and WS_HSCROLL wraps its words.
    EXPECT_EQ(memoStyle & (ES_AUTOHSCROLL | WS_HSCROLL | WS_VSCROLL), 0u)
        << "words wrap, no scroll bars";
}

TEST(FormLoader, ClickEventRunsTheNamedHandlerWithTheButtonAsSender) {
    auto form = FormFromText(Form);
    // BM_CLICK takes the way of a real click, through the button's window and its notification to
    // the parent. SendMessage returns when that is done, so no message loop is needed before
    // looking at the count.
    SendMessageA(form->Button1->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(form->clicks, 1);
    EXPECT_EQ(form->lastSender, form->Button1);
    // Click() raises the same event from code. The count going from 1 to 2 shows that either way
    // runs the handler exactly once.
    form->Button1->Click();
    EXPECT_EQ(form->clicks, 2);
}

// Ticks are sent by hand, so the test does not wait 50 ms. Nothing here retrieves messages from
// the queue, so the real timer cannot add ticks of its own and the counts stay exact.
TEST(FormLoader, TimerRunsItsHandlerOnEachTickOfItsOwnTimer) {
    auto form = FormFromText(Form);
    EXPECT_EQ(form->Timer1->Interval(), 50u);
    EXPECT_TRUE(form->Timer1->Enabled());
    // A tick is a WM_TIMER for the timer's id on the form's window; another id is not its tick.
    SendMessageA(form->Handle(), WM_TIMER, form->Timer1->TimerId() + 1, 0);
    EXPECT_EQ(form->ticks, 0);
    SendMessageA(form->Handle(), WM_TIMER, form->Timer1->TimerId(), 0);
    EXPECT_EQ(form->ticks, 1);
    EXPECT_EQ(form->lastSender, form->Timer1);
}

TEST(FormLoader, TimerIsRealAndStopsWhenDisabled) {
    auto form = FormFromText(Form);
    // KillTimer answers whether the timer was running on the form's window.
    form->Timer1->SetEnabled(false);
    EXPECT_FALSE(KillTimer(form->Handle(), form->Timer1->TimerId()));
    form->Timer1->SetEnabled(true);
    // This call itself stops the timer behind the component's back, so it has to stay the last
    // step of the test.
    EXPECT_TRUE(KillTimer(form->Handle(), form->Timer1->TimerId()));
}

TEST(FormLoader, DefaultsStandForPropertiesNotStored) {
    auto form = FormFromText(
        "object TestForm: TTestForm\n"
        "  object Timer1: TTimer\n"
        "  end\n"
        "end\n");
    // The description gives Timer1 no properties at all, so 1000 ms and enabled are the
    // component's own defaults; the colour and font height below are likewise those of a form
    // whose description stores neither.
    EXPECT_EQ(form->Timer1->Interval(), 1000u);
    EXPECT_TRUE(form->Timer1->Enabled());
    EXPECT_EQ(form->Color(), vcl::clBtnFace);
    EXPECT_EQ(form->Font().Height(), -11);
    EXPECT_EQ(form->Edit1, nullptr) << "a field without a component stays null";
}

// --- faults in a description ---------------------------------------------------------------

struct FaultCase {
    const char* name;
    std::string text;
    bool classNotFound;              // EClassNotFound rather than a plain EReadError
    std::vector<const char*> parts;  // each must appear in the message
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

// Wraps the lines of body in a form header and its end. The body brings its own indentation and
// must finish with a line break, as "end" is appended directly after it.
std::string FormWith(const std::string& body) {
    return "object TestForm: TTestForm\n" + body + "end\n";
}

// clang-format off
std::vector<FaultCase> FaultCases() {
    // The message parts hold the path to the faulty spot, such as Button1.OnClick, besides the
    // reason. The value for IntegerOutOfRange is 4294967296, which is 2^32 and too large for 32
    // bits whether signed or not.
    return {
        {"UnknownPropertyOfAControl",
         FormWith("  object Edit1: TEdit\n    Bogus = 1\n  end\n"), false,
         {"TTESTFORM", "unknown property Bogus", "Edit1", "TEdit"}},
        {"UnknownPropertyOfTheForm", FormWith("  Opacity = 3\n"), false,
         {"unknown property Opacity", "TestForm"}},
        {"UnknownNestedProperty", FormWith("  Font.Weight = 700\n"), false,
         {"unknown property Font.Weight", "TestForm"}},
        {"UnknownClass", FormWith("  object ListBox1: TListBox\n  end\n"), true,
         {"unknown component class TListBox", "ListBox1"}},
        {"UnknownHandler",
         FormWith("  object Button1: TButton\n    OnClick = Button2Click\n  end\n"), false,
         {"unknown event handler Button2Click", "Button1.OnClick"}},
        {"WrongKindOfValue", FormWith("  object Edit1: TEdit\n    Left = 'ten'\n  end\n"), false,
         {"Edit1.Left", "expected an integer, found a string"}},
        {"IntegerOutOfRange", FormWith("  Left = 4294967296\n"), false,
         {"TestForm.Left", "out of range"}},
        {"UnknownColour", FormWith("  Color = clPlaid\n"), false, {"TestForm.Color", "clPlaid"}},
        {"UnknownFontStyle", FormWith("  Font.Style = [fsWavy]\n"), false,
         {"TestForm.Font.Style", "fsWavy"}},
        {"UnknownCharset", FormWith("  Font.Charset = KLINGON_CHARSET\n"), false,
         {"TestForm.Font.Charset", "KLINGON_CHARSET"}},
        {"NegativeInterval", FormWith("  object Timer1: TTimer\n    Interval = -5\n  end\n"), false,
         {"Timer1.Interval", "negative"}},
        {"DescriptionOfAnotherClass", "object Form1: TForm1\nend\n", false,
         {"of class TForm1, not TTestForm"}},
        {"DuplicateName",
         FormWith("  object Edit1: TEdit\n  end\n  object Edit1: TEdit\n  end\n"), false,
         {"second component named Edit1"}},
        {"ControlInsideAControl",
         FormWith("  object Edit1: TEdit\n    object Button1: TButton\n    end\n  end\n"), false,
         {"Edit1", "cannot hold components"}},
        {"FieldOfAnotherClass", FormWith("  object Button1: TEdit\n  end\n"), false,
         {"field Button1", "TEdit"}},
    };
}
// clang-format on

class DescriptionFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(DescriptionFaults, RaiseAnExceptionSayingWhatAndWhere) {
    const FaultCase& c = GetParam();
    try {
        FormFromText(c.text);
        // FAIL returns from the test, so the checks below run only after an exception. An
        // exception of a type other than EReadError leaves the test body and is reported by the
        // framework as a failure.
        FAIL() << "no exception";
    } catch (const vcl::EReadError& error) {
        // Checked in both directions: an unknown class must raise EClassNotFound, and the other
        // faults must not, since a caller may tell them apart by type.
        EXPECT_EQ(dynamic_cast<const vcl::EClassNotFound*>(&error) != nullptr, c.classNotFound);
        for (const char* part : c.parts) {
            EXPECT_NE(error.Message().find(part), std::string::npos)
                << "'" << part << "' missing from: " << error.Message();
        }
    }
    // Nothing of the partly built form is left: no window of its class.
    EXPECT_FALSE(HasTestFormWindow());
}

INSTANTIATE_TEST_SUITE_P(FormLoader, DescriptionFaults, testing::ValuesIn(FaultCases()),
                         test_helpers::CaseName);

TEST(FormLoader, DamagedStreamIsReportedWithTheResourceName) {
    const std::vector<std::uint8_t> whole = vcl::WriteFormStream(vcl::ParseTextForm(Form));
    // The first 40 bytes end inside the third property name. The signature takes 4 bytes, the
    // class name 10 and the component name 9, which makes 23; Left takes 7 and Top 6, which makes
    // 36; then come the length byte of Width and the letters "Wid".
    const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + 40);
    try {
        FormFromStream(cut);
        FAIL() << "no exception";
    } catch (const vcl::EReadError& error) {
        // rfind with position 0 can match only at the very start, so this tests the prefix of the
        // message without searching the rest.
        EXPECT_EQ(error.Message().rfind("Error reading TTESTFORM: ", 0), 0u) << error.Message();
        EXPECT_NE(error.Message().find("truncated"), std::string::npos) << error.Message();
    }
    EXPECT_FALSE(HasTestFormWindow());
}

TEST(FormLoader, DescriptionResourceMissingIsReported) {
    // This test program carries no "TTESTFORM" resource.
    struct TResourceForm : vcl::TForm {
        // Passes the class description of TTestForm, so the form looks for the resource named
        // after that class although this struct has another name.
        TResourceForm() : vcl::TForm(nullptr, TTestForm::Class) {}
    };
    try {
        // The constructor is expected to throw, so the object never comes to life and the FAIL
        // below is reached only when loading succeeded.
        TResourceForm form;
        FAIL() << "no exception";
    } catch (const vcl::EReadError& error) {
        EXPECT_NE(error.Message().find("resource TTESTFORM"), std::string::npos) << error.Message();
        EXPECT_NE(error.Message().find("missing"), std::string::npos) << error.Message();
    }
}

}  // namespace
