// The Tab key's round through a form's controls. It needs the keyboard focus, which any other
// program that shows a window on the display may take, so these tests run alone.
#include <gtest/gtest.h>

#include <vector>

#include "test_form.h"

namespace {

// Created in another order than their TabOrder: the round follows TabOrder.
constexpr const char* TabForm =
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
    auto form = FormFromText(TabForm);
    form->Show();
    HWND edit = form->Edit1->Handle(), button = form->Button1->Handle(),
         memo = form->Memo1->Handle();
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
    auto form = FormFromText(TabForm);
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
    EXPECT_EQ(form->Memo1->Lines().Text(), "");
}

}  // namespace
