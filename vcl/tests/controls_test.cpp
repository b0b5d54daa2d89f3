// Behaviour of the components beyond what a description sets: ownership, a memo's lines, and
// the Tab key's round.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_form.h"
#include "vcl/classes.h"

namespace {

// --- ownership -----------------------------------------------------------------------------

class TCounted : public vcl::TComponent {
public:
    TCounted(vcl::TComponent* owner, std::vector<std::string>& destroyed, std::string tag)
        : vcl::TComponent(owner), destroyed_(destroyed), tag_(std::move(tag)) {}
    ~TCounted() override { destroyed_.push_back(tag_); }

private:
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
        EXPECT_EQ(owner.ComponentCount(), 2u);
    }
    EXPECT_EQ(destroyed, (std::vector<std::string>{"second", "first", "grandchild"}));
}

TEST(Ownership, ComponentDestroyedAloneLeavesItsOwner) {
    std::vector<std::string> destroyed;
    vcl::TComponent owner(nullptr);
    auto* alone = new TCounted(&owner, destroyed, "alone");
    new TCounted(&owner, destroyed, "kept");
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
        auto owned = FormFromText(
            "object TestForm: TTestForm\n  object Memo1: TMemo\n  end\nend\n");
        form = owned->Handle();
        memo = owned->Memo1->Handle();
        ASSERT_TRUE(IsWindow(form));
        ASSERT_TRUE(IsWindow(memo));
    }
    EXPECT_FALSE(IsWindow(memo));
    EXPECT_FALSE(IsWindow(form));
}

// --- memo lines ----------------------------------------------------------------------------

constexpr const char* kMemoForm =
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

std::string MemoWindowText(HWND memo) {
    const auto length = static_cast<std::size_t>(SendMessageA(memo, WM_GETTEXTLENGTH, 0, 0));
    std::string text(length + 1, '\0');
    SendMessageA(memo, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()));
    text.resize(length);
    return text;
}

TEST(MemoLines, StartWithTheDescribedLines) {
    auto form = FormFromText(kMemoForm);
    EXPECT_EQ(form->Memo1->Lines->Strings(), std::vector<std::string>{"Memo1"});
    EXPECT_EQ(MemoWindowText(form->Memo1->Handle()), "Memo1");
}

TEST(MemoLines, AddAppendsOneLineAtTheEnd) {
    auto form = FormFromText(kMemoForm);
    form->Memo1->Lines->Add("second");
    form->Memo1->Lines->Add("");
    form->Memo1->Lines->Add("-2147483648");
    EXPECT_EQ(form->Memo1->Lines->Strings(),
              (std::vector<std::string>{"Memo1", "second", "", "-2147483648"}));
    EXPECT_EQ(MemoWindowText(form->Memo1->Handle()), "Memo1\r\nsecond\r\n\r\n-2147483648");
}

TEST(MemoLines, AddAtTheEndWhateverTheCaretAndSelection) {
    auto form = FormFromText(kMemoForm);
    SendMessageA(form->Memo1->Handle(), EM_SETSEL, 0, 2);  // "Me" selected
    form->Memo1->Lines->Add("after");
    EXPECT_EQ(form->Memo1->Lines->Strings(), (std::vector<std::string>{"Memo1", "after"}));
}

TEST(MemoLines, LongLineIsOneLineThoughItWraps) {
    auto form = FormFromText(kMemoForm);
    const std::string longLine(255, 'W');
    form->Memo1->Lines->Add(longLine);
    // It wraps on screen: more display lines than logical ones.
    EXPECT_GT(SendMessageA(form->Memo1->Handle(), EM_GETLINECOUNT, 0, 0), 2);
    EXPECT_EQ(form->Memo1->Lines->Strings(), (std::vector<std::string>{"Memo1", longLine}));
}

TEST(MemoLines, NoLineIsLostPastTheDefaultLimitOfAMultiLineEdit) {
    auto form = FormFromText(kMemoForm);
    // 4000 lines of 24 characters and CR LF: over 100 000 characters, three times the 32 K at
    // which a multi-line EDIT stops by default.
    constexpr int kLines = 4000;
    for (int i = 1; i <= kLines; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "line %06d of the memo..", i);
        form->Memo1->Lines->Add(line);
    }
    const std::vector<std::string> lines = form->Memo1->Lines->Strings();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kLines + 1));
    EXPECT_EQ(lines[1], "line 000001 of the memo..");
    EXPECT_EQ(lines[kLines], "line 004000 of the memo..");
}

// --- the Tab key's round -------------------------------------------------------------------

// Created in another order than their TabOrder: the round follows TabOrder.
constexpr const char* kTabForm =
    "object TestForm: TTestForm\n"
    "  Width = 400\n"
    "  Height = 300\n"
    "  object Memo1: TMemo\n"
    "    Top = 100\n"
    "    Width = 100\n"
    "    Height = 50\n"
    "    TabOrder = 2\n"
    "  end\n"
    "  object Edit1: TEdit\n"
    "    Width = 100\n"
    "    Height = 21\n"
    "    TabOrder = 0\n"
    "  end\n"
    "  object Button1: TButton\n"
    "    Top = 50\n"
    "    Width = 75\n"
    "    Height = 25\n"
    "    TabOrder = 1\n"
    "  end\n"
    "end\n";

TEST(TabRound, FollowsTabOrderForwardAndBackRoundTheEnds) {
    auto form = FormFromText(kTabForm);
    form->Show();
    HWND edit = form->Edit1->Handle(), button = form->Button1->Handle(), memo = form->Memo1->Handle();
    ASSERT_EQ(GetFocus(), edit) << "showing the form focuses the first control in TabOrder";

    const std::vector<HWND> forward = {button, memo, edit, button};
    for (std::size_t i = 0; i < forward.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "forward step " << i + 1);
        form->SelectNext(GetFocus(), true);
        EXPECT_EQ(GetFocus(), forward[i]);
    }
    const std::vector<HWND> back = {edit, memo, button, edit};
    for (std::size_t i = 0; i < back.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "backward step " << i + 1);
        form->SelectNext(GetFocus(), false);
        EXPECT_EQ(GetFocus(), back[i]);
    }
}

TEST(TabRound, TabKeyInTheMemoMovesOnAndTypesNothing) {
    auto form = FormFromText(kTabForm);
    form->Show();
    SetFocus(form->Memo1->Handle());
    // The key as the message loop sees it; it goes to the round, not into the memo.
    MSG key{};
    key.hwnd = form->Memo1->Handle();
    key.message = WM_KEYDOWN;
    key.wParam = VK_TAB;
    PostMessageA(key.hwnd, key.message, key.wParam, 0);
    PostMessageA(form->Handle(), WM_NULL, 0, 0);
    MSG message;
    // What TApplication::Run does with each message, for the two posted above.
    for (int i = 0; i < 2 && GetMessageA(&message, nullptr, 0, 0) > 0; ++i) {
        if (message.message == WM_KEYDOWN && message.wParam == VK_TAB) {
            form->SelectNext(message.hwnd, true);
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    EXPECT_EQ(GetFocus(), form->Edit1->Handle());
    EXPECT_EQ(form->Memo1->Lines->Text(), "");
}

}  // namespace
