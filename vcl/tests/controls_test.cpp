// Behaviour of the components beyond what a description sets: ownership, properties set once
// the windows exist, and a memo's lines.
// The Tab key's round is in tab_round_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcl/graphics.h"

#include "test_form.h"
#include "vcl/classes.h"

namespace {

// --- ownership -----------------------------------------------------------------------------

class TCounted : public vcl::TComponent {
public:
    TCounted(vcl::TComponent* owner, std::vector<std::string>& destroyed, std::string tag)
        : vcl::TComponent(owner), destroyed_(destroyed), tag_(std::move(tag)) {}
    // The base class destroys the owned components only after this body has run, so a component's
    // tag is noted before those of its children.
    ~TCounted() override { destroyed_.push_back(tag_); }

private:
    // A reference, so the vector must outlive the component; the tests declare it before the owner
    // for that reason.
    std::vector<std::string>& destroyed_;
    std::string tag_;
};

TEST(Ownership, OwnerDestroysWhatItOwnsLastCreatedFirst) {
    std::vector<std::string> destroyed;
    {
        vcl::TComponent owner(nullptr);
        auto* first = new TCounted(&owner, destroyed, "first");
        new TCounted(first, destroyed, "grandchild");
        new TCounted(&owner, destroyed, "second");
        // Only direct children count: "grandchild" is owned by "first", not by the owner.
        EXPECT_EQ(owner.ComponentCount(), 2u);
    }
    // "second" was created last and goes first. "first" then notes its own tag before its base
    // class destroys "grandchild".
    EXPECT_EQ(destroyed, (std::vector<std::string>{"second", "first", "grandchild"}));
}

TEST(Ownership, ComponentDestroyedAloneLeavesItsOwner) {
    std::vector<std::string> destroyed;
    vcl::TComponent owner(nullptr);
    auto* alone = new TCounted(&owner, destroyed, "alone");
    new TCounted(&owner, destroyed, "kept");
    // The component must take itself off its owner's list here, or DestroyComponents below would
    // delete it a second time. The expected tags hold "alone" just once.
    delete alone;
    ASSERT_EQ(owner.ComponentCount(), 1u);
    owner.DestroyComponents();
    EXPECT_EQ(destroyed, (std::vector<std::string>{"alone", "kept"}));
    EXPECT_EQ(owner.ComponentCount(), 0u);
}

TEST(Ownership, FormTakesItsControlsWindowsWithIt) {
    HWND form;
    HWND memo;
    {
        auto owned =
            FormFromText("object TestForm: TTestForm\n  object Memo1: TMemo\n  end\nend\n");
        // The handles are copied out because the form and the memo object no longer exist when the
        // windows are checked after the block.
        form = owned->Handle();
        memo = owned->Memo1->Handle();
        ASSERT_TRUE(IsWindow(form));
        ASSERT_TRUE(IsWindow(memo));
    }
    EXPECT_FALSE(IsWindow(memo));
    EXPECT_FALSE(IsWindow(form));
}

// --- memo lines ----------------------------------------------------------------------------

constexpr const char* MemoForm =
    "object TestForm: TTestForm\n"
    "  Width = 400\n"
    "  Height = 300\n"
    "  object Memo1: TMemo\n"
    "    Width = 201\n"
    "    Height = 225\n"
    "    Lines.Strings = (\n"
    "      'Memo1')\n"
    "  end\n"
    "end\n";

// Asks the window directly, as a check independent of the memo's own reading. WM_GETTEXTLENGTH
// leaves out the terminating null but the size given to WM_GETTEXT includes it: "Memo1" has length
// 5, needs a buffer of 6, and is cut back to 5 afterwards.
std::string MemoWindowText(HWND memo) {
    const auto length = static_cast<std::size_t>(SendMessageA(memo, WM_GETTEXTLENGTH, 0, 0));
    std::string text(length + 1, '\0');
    SendMessageA(memo, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()));
    text.resize(length);
    return text;
}

TEST(MemoLines, StartWithTheDescribedLines) {
    auto form = FormFromText(MemoForm);
    EXPECT_EQ(form->Memo1->Lines().Strings(), std::vector<std::string>{"Memo1"});
    EXPECT_EQ(MemoWindowText(form->Memo1->Handle()), "Memo1");
}

TEST(MemoLines, AddAppendsOneLineAtTheEnd) {
    auto form = FormFromText(MemoForm);
    form->Memo1->Lines().Add("second");
    // An empty line still brings its line break, which is why two CR LF pairs follow "second" in
    // the window text below.
    form->Memo1->Lines().Add("");
    form->Memo1->Lines().Add("-2147483648");
    EXPECT_EQ(form->Memo1->Lines().Strings(),
              (std::vector<std::string>{"Memo1", "second", "", "-2147483648"}));
    EXPECT_EQ(MemoWindowText(form->Memo1->Handle()), "Memo1\r\nsecond\r\n\r\n-2147483648");
}

TEST(MemoLines, AddAtTheEndWhateverTheCaretAndSelection) {
    auto form = FormFromText(MemoForm);
    // EM_REPLACESEL works on the current selection. If Add did not move it to the end first, "Me"
    // would be replaced and the text would become "\r\naftermo1".
    SendMessageA(form->Memo1->Handle(), EM_SETSEL, 0, 2);  // "Me" selected
    form->Memo1->Lines().Add("after");
    EXPECT_EQ(form->Memo1->Lines().Strings(), (std::vector<std::string>{"Memo1", "after"}));
}

TEST(MemoLines, LongLineIsOneLineThoughItWraps) {
    auto form = FormFromText(MemoForm);
    const std::string longLine(255, 'W');
    form->Memo1->Lines().Add(longLine);
    // It wraps on screen: more display lines than logical ones.
    EXPECT_GT(SendMessageA(form->Memo1->Handle(), EM_GETLINECOUNT, 0, 0), 2);
    // Strings() splits the window text at CR LF, and the breaks made by wrapping are not part of
    // that text. The memo therefore has two lines here, however many rows it shows.
    EXPECT_EQ(form->Memo1->Lines().Strings(), (std::vector<std::string>{"Memo1", longLine}));
}

TEST(MemoLines, NoLineIsLostPastTheDefaultLimitOfAMultiLineEdit) {
    auto form = FormFromText(MemoForm);
    // 4000 lines of 24 characters and CR LF: over 100 000 characters, three times the 32 K at
    // which a multi-line EDIT stops by default.
    constexpr int Lines = 4000;
    // Each Add goes through EM_REPLACESEL, which inserts no more than the text limit allows. The
    // loop thus depends on HandleCreated having lifted that limit.
    for (int i = 1; i <= Lines; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "line %06d of the memo..", i);
        form->Memo1->Lines().Add(line);
    }
    const std::vector<std::string> lines = form->Memo1->Lines().Strings();
    // The described "Memo1" stays at index 0, so there is one line more than was added, and index
    // i holds the line numbered i, up to 4000.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(Lines + 1));
    EXPECT_EQ(lines[1], "line 000001 of the memo..");
    EXPECT_EQ(lines[Lines], "line 004000 of the memo..");
}

// --- properties once the windows exist -----------------------------------------------------

constexpr const char* PropertyForm =
    "object TestForm: TTestForm\n"
    "  Caption = 'Described'\n"
    "  Color = clWhite\n"
    "  Width = 400\n"
    "  Height = 300\n"
    "  object Button1: TButton\n"
    "    Left = 150\n"
    "    Top = 20\n"
    "    Width = 75\n"
    "    Height = 25\n"
    "    TabOrder = 2\n"
    "    Caption = 'Button1'\n"
    "  end\n"
    "  object Timer1: TTimer\n"
    "    Interval = 50\n"
    "  end\n"
    "end\n";

// Holds up to 255 characters and the terminating null; a longer text would be cut, which the short
// captions here never reach.
std::string TextOf(HWND window) {
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

TEST(Properties, ReadBackWhatTheDescriptionSet) {
    auto form = FormFromText(PropertyForm);
    EXPECT_EQ(form->Caption(), "Described");
    EXPECT_EQ(form->Color(), static_cast<vcl::TColor>(0xFFFFFF));
    EXPECT_EQ(form->Width(), 400);
    EXPECT_EQ(form->Font().Name(), "MS Sans Serif") << "not described: the default";
    EXPECT_EQ(form->Button1->Caption(), "Button1");
    EXPECT_EQ(form->Button1->Left(), 150);
    EXPECT_EQ(form->Button1->Top(), 20);
    EXPECT_EQ(form->Button1->Width(), 75);
    EXPECT_EQ(form->Button1->Height(), 25);
    // Button1 is the only windowed control on the form, yet the described order of 2 is kept and
    // not renumbered to 0.
    EXPECT_EQ(form->Button1->TabOrder(), 2);
    // The description does not mention TabStop, so this is the default of a button.
    EXPECT_TRUE(form->Button1->TabStop());
    EXPECT_FALSE(form->Button1->OnClick()) << "no handler named";
}

TEST(Properties, CaptionsSetLaterShowInTheWindows) {
    auto form = FormFromText(PropertyForm);
    form->SetCaption("Retitled");
    form->Button1->SetCaption("Pressed");
    EXPECT_EQ(TextOf(form->Handle()), "Retitled");
    EXPECT_EQ(TextOf(form->Button1->Handle()), "Pressed");
    // Read from the window: a caption changed from outside is what the property answers.
    SetWindowTextA(form->Button1->Handle(), "Outside");
    EXPECT_EQ(form->Button1->Caption(), "Outside");
}

TEST(Properties, BoundsSetLaterMoveAndSizeTheWindow) {
    auto form = FormFromText(PropertyForm);
    // Each setter changes one bound, and the window must follow with the other three kept, so the
    // rectangle is checked only after all four.
    form->Button1->SetLeft(12);
    form->Button1->SetTop(34);
    form->Button1->SetWidth(56);
    form->Button1->SetHeight(28);
    RECT rect;
    GetWindowRect(form->Button1->Handle(), &rect);
    // GetWindowRect answers in screen coordinates, while Left and Top count from the form's client
    // area. A null source window stands for the screen, and the count of 2 converts the rectangle
    // as its two corner points.
    MapWindowPoints(nullptr, form->Handle(), reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(rect.left, 12);
    EXPECT_EQ(rect.top, 34);
    EXPECT_EQ(rect.right - rect.left, 56);
    EXPECT_EQ(rect.bottom - rect.top, 28);
}

TEST(Properties, HandlersSetLaterAreTheOnesThatRun) {
    auto form = FormFromText(PropertyForm);
    int clicks = 0;
    form->Button1->SetOnClick([&clicks](vcl::TObject*) { ++clicks; });
    // BM_CLICK makes the button send BN_CLICKED to its parent, which leads to CommandNotification
    // and Click. SendMessage returns after all that, so the count can be checked at once.
    SendMessageA(form->Button1->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(clicks, 1);

    // A timer without a handler does not run; given one, it starts on the form's window.
    EXPECT_FALSE(KillTimer(form->Handle(), form->Timer1->TimerId()));
    int ticks = 0;
    form->Timer1->SetOnTimer([&ticks](vcl::TObject*) { ++ticks; });
    // Sending WM_TIMER by hand gives exactly one tick without waiting for the 50 ms interval; no
    // messages are fetched in this test, so the real timer adds none.
    SendMessageA(form->Handle(), WM_TIMER, form->Timer1->TimerId(), 0);
    EXPECT_EQ(ticks, 1);
    // KillTimer succeeds only if the window has a timer with this id, which shows that SetOnTimer
    // really started one, and on the form's window.
    EXPECT_TRUE(KillTimer(form->Handle(), form->Timer1->TimerId()));
}

}  // namespace
