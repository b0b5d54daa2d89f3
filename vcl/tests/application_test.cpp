// The application object with its message loop running: its window in the task bar, which owns
// the main form, passes the activation on and minimises with the form; the keys that the loop
// hands to the form (Return presses the focused button); and what Run leaves behind.
//
// Each test creates its main form through Application->CreateForm and runs Application->Run
// for real, with the test's steps carried out inside the loop. Activation and focus are
// involved, so these tests run alone.
#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "win32/unique_handle.h"
#include "vcl/application.h"
#include "vcl/dialogs.h"
#include "vcl/form_stream_writer.h"
#include "vcl/form_text_parser.h"
#include "vcl/std_controls.h"
#include "testing/test_helpers.h"
#include "window_driver/window_input.h"
#include "window_driver/window_query.h"

namespace {

using vcl::Application;

// What the button's handler does, and what it saw; kept outside the form, which Run destroys.
struct ClickLog {
    int clicks = 0;
    std::string sender;
    std::function<void()> action;  // run by each click
};
ClickLog g_clickLog;

// A main form for CreateForm, which constructs it from its owner alone.
class TMainForm : public vcl::TForm {
public:
    vcl::TEdit* Edit1 = nullptr;
    vcl::TButton* Button1 = nullptr;
    vcl::TMemo* Memo1 = nullptr;
    void Button1Click(vcl::TObject* Sender) {
        ++g_clickLog.clicks;
        g_clickLog.sender = dynamic_cast<vcl::TComponent*>(Sender)->Name();
        if (g_clickLog.action) g_clickLog.action();
    }

    explicit TMainForm(vcl::TComponent* owner) : vcl::TForm(owner, Class, Description()) {}

    static inline const vcl::TFormClass Class{
        "TMainForm",
        {vcl::Field("Edit1", &TMainForm::Edit1), vcl::Field("Button1", &TMainForm::Button1),
         vcl::Field("Memo1", &TMainForm::Memo1)},
        {vcl::Handler("Button1Click", &TMainForm::Button1Click)},
    };

private:
    static const std::vector<std::uint8_t>& Description() {
        static const std::vector<std::uint8_t> stream =
            vcl::WriteFormStream(vcl::ParseTextForm("object MainForm: TMainForm\n"
                                                    "  Left = 120\n"
                                                    "  Top = 90\n"
                                                    "  Width = 400\n"
                                                    "  Height = 300\n"
                                                    "  Caption = 'Main'\n"
                                                    "  object Edit1: TEdit\n"
                                                    "    Left = 8\n"
                                                    "    Top = 8\n"
                                                    "    Width = 121\n"
                                                    "    Height = 21\n"
                                                    "    TabOrder = 0\n"
                                                    "    Text = 'Edit1'\n"
                                                    "  end\n"
                                                    "  object Button1: TButton\n"
                                                    "    Left = 8\n"
                                                    "    Top = 40\n"
                                                    "    Width = 75\n"
                                                    "    Height = 25\n"
                                                    "    Caption = 'Button1'\n"
                                                    "    TabOrder = 1\n"
                                                    "    OnClick = Button1Click\n"
                                                    "  end\n"
                                                    "  object Memo1: TMemo\n"
                                                    "    Left = 160\n"
                                                    "    Top = 8\n"
                                                    "    Width = 200\n"
                                                    "    Height = 100\n"
                                                    "    Lines.Strings = (\n"
                                                    "      'Memo1')\n"
                                                    "    TabOrder = 2\n"
                                                    "  end\n"
                                                    "end\n"));
        return stream;
    }
};

constexpr UINT NextStep = WM_APP + 1;
constexpr UINT_PTR DeadlineTimer = 1;
constexpr UINT DeadlineMs = 20000;

BOOL CALLBACK NoteMessageBox(HWND window, LPARAM found) {
    if (window_driver::ClassName(window) != "#32770" || !IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// The visible message box of this thread, or null.
HWND FindOurMessageBox() {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), NoteMessageBox, reinterpret_cast<LPARAM>(&found));
    return found;
}

// The static text of a message box.
std::string MessageBoxText(HWND box) {
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT))
        if (window_driver::ClassName(child) == "Static" &&
            !window_driver::WindowTitle(child).empty())
            return window_driver::WindowTitle(child);
    return {};
}

using window_driver::PostKey;

using Step = std::function<void()>;

// Runs the application's loop with the main form made by SetUp, and carries out the steps
// inside it one after another. Each step is posted behind the messages that the one before
// posted, and so runs once they have been handled (inside a modal box's loop, if one of them
// opened a box). After the last step the form is closed; a loop still running at the deadline
// fails the test and is told to end.
class ApplicationLoop : public testing::Test {
protected:
    void SetUp() override {
        g_clickLog = {};
        Application->Initialize();
        Application->CreateForm(&form_);
        formWindow_ = form_->Handle();
        applicationWindow_ = Application->Handle();
    }

    void RunWith(std::vector<Step> steps) {
        steps_ = std::move(steps);
        next_ = 0;
        closedAfterSteps_ = false;
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = StepWindowProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "ApplicationLoopSteps";
        RegisterClassA(&windowClass);  // fails harmlessly when it is there from an earlier test
        // A message-only window: it takes part in no activation.
        stepWindow_.reset(CreateWindowExA(0, windowClass.lpszClassName, "", 0, 0, 0, 0, 0,
                                          HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr));
        ASSERT_TRUE(stepWindow_);
        SetWindowLongPtrA(stepWindow_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetTimer(stepWindow_.get(), DeadlineTimer, DeadlineMs, nullptr);
        PostMessageA(stepWindow_.get(), NextStep, 0, 0);
        try {
            Application->Run();
        } catch (const std::exception& error) {
            ADD_FAILURE() << "an exception escaped the loop: " << error.what();
        }
        KillTimer(stepWindow_.get(), DeadlineTimer);
        stepWindow_.reset();
    }

    bool AllStepsRan() const { return next_ == steps_.size(); }

    TMainForm* form_ = nullptr;
    HWND formWindow_ = nullptr;
    HWND applicationWindow_ = nullptr;

private:
    static LRESULT CALLBACK StepWindowProc(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
        auto* loop = reinterpret_cast<ApplicationLoop*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (loop != nullptr && message == NextStep) {
            if (loop->next_ < loop->steps_.size()) {
                loop->steps_[loop->next_++]();
                PostMessageA(window, NextStep, 0, 0);
            } else if (!loop->closedAfterSteps_) {
                loop->closedAfterSteps_ = true;
                PostMessageA(loop->formWindow_, WM_CLOSE, 0, 0);
            }
            return 0;
        }
        if (loop != nullptr && message == WM_TIMER && wParam == DeadlineTimer) {
            KillTimer(window, DeadlineTimer);
            ADD_FAILURE() << "the loop was still running after " << DeadlineMs << " ms, at step "
                          << loop->next_;
            if (HWND box = FindOurMessageBox()) PostMessageA(box, WM_COMMAND, IDOK, 0);
            Application->Terminate();
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }

    std::vector<Step> steps_;
    std::size_t next_ = 0;
    bool closedAfterSteps_ = false;
    win32::UniqueWindow stepWindow_;
};

// --- the application window ----------------------------------------------------------------

using ApplicationWindow = ApplicationLoop;

TEST_F(ApplicationWindow, StandsInTheTaskBarUnderTheTitleAndOwnsTheMainForm) {
    ASSERT_TRUE(IsWindow(applicationWindow_));
    EXPECT_FALSE(IsWindowVisible(applicationWindow_)) << "hidden until Run shows it";
    EXPECT_EQ(GetWindow(formWindow_, GW_OWNER), applicationWindow_);

    RunWith({[&] {
        EXPECT_EQ(window_driver::ClassName(applicationWindow_), "TApplication");
        EXPECT_EQ(window_driver::WindowTitle(applicationWindow_), Application->Title());
        EXPECT_FALSE(Application->Title().empty());
        // What gets a task bar button: visible, no owner, not a tool window.
        EXPECT_TRUE(IsWindowVisible(applicationWindow_));
        EXPECT_EQ(GetWindow(applicationWindow_, GW_OWNER), nullptr);
        EXPECT_EQ(GetWindowLongA(applicationWindow_, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
        RECT rect{};
        GetWindowRect(applicationWindow_, &rect);
        EXPECT_TRUE(IsRectEmpty(&rect)) << "it covers nothing";
        // The form has none: it is owned, and not marked for the task bar.
        EXPECT_TRUE(IsWindowVisible(formWindow_));
        EXPECT_EQ(GetWindow(formWindow_, GW_OWNER), applicationWindow_);
        EXPECT_EQ(GetWindowLongA(formWindow_, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
        EXPECT_EQ(window_driver::WindowTitle(formWindow_), "Main");
        GetWindowRect(formWindow_, &rect);
        EXPECT_EQ(rect.left, 120);
        EXPECT_EQ(rect.top, 90);
        EXPECT_EQ(rect.right - rect.left, 400);
        EXPECT_EQ(rect.bottom - rect.top, 300);
        EXPECT_EQ(GetActiveWindow(), formWindow_)
            << "the form, not the application window, is active";
    }});

    EXPECT_TRUE(AllStepsRan());
    // Run takes the forms and the application window down with it.
    EXPECT_FALSE(IsWindow(formWindow_));
    EXPECT_FALSE(IsWindow(applicationWindow_));
    EXPECT_FALSE(Application->HandleAllocated());
    EXPECT_EQ(Application->MainForm(), nullptr);
    EXPECT_EQ(Application->ComponentCount(), 0u);
}

TEST_F(ApplicationWindow, ActivatedItPassesTheActivationToTheMainFormAndItsFocus) {
    HWND button = form_->Button1->Handle();
    RunWith({
        [&] { SetFocus(button); },
        [&] {
            ASSERT_EQ(GetFocus(), button);
            SetActiveWindow(applicationWindow_);
        },
        [&] {
            EXPECT_EQ(GetActiveWindow(), formWindow_);
            EXPECT_EQ(GetFocus(), button) << "the focus comes back to where it was";
        },
    });
    EXPECT_TRUE(AllStepsRan());
}

TEST_F(ApplicationWindow, ActivatedWhileTheFormWaitsForABoxItPassesTheActivationToTheBox) {
    HWND box = nullptr;
    g_clickLog.action = [] { vcl::ShowMessage("waiting"); };
    RunWith({
        [&] { PostMessageA(form_->Button1->Handle(), BM_CLICK, 0, 0); },
        [&] {  // inside the box's loop
            box = FindOurMessageBox();
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(MessageBoxText(box), "waiting");
            EXPECT_EQ(window_driver::WindowTitle(box), Application->Title());
            EXPECT_EQ(GetWindow(box, GW_OWNER), formWindow_) << "the box belongs to the form";
            SetActiveWindow(applicationWindow_);
        },
        [&] {
            EXPECT_EQ(GetActiveWindow(), box);
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        },
        [&] {
            EXPECT_EQ(FindOurMessageBox(), nullptr);
            EXPECT_EQ(g_clickLog.clicks, 1);
        },
    });
    EXPECT_TRUE(AllStepsRan());
}

// Ways of minimising and restoring: the form's minimise box, the task bar button's menu (the
// application window's system commands), and a plain ShowWindow on the application window.
struct MinimiseCase {
    const char* name;
    void (*minimise)(HWND form, HWND application);
    void (*restore)(HWND form, HWND application);
};

void PrintTo(const MinimiseCase& row, std::ostream* out) { *out << row.name; }

const MinimiseCase MinimiseCases[] = {
    {"FormBoxThenButtonMenu",
     [](HWND form, HWND) { SendMessageA(form, WM_SYSCOMMAND, SC_MINIMIZE, 0); },
     [](HWND, HWND application) { SendMessageA(application, WM_SYSCOMMAND, SC_RESTORE, 0); }},
    {"ButtonMenuBoth",
     [](HWND, HWND application) { SendMessageA(application, WM_SYSCOMMAND, SC_MINIMIZE, 0); },
     [](HWND, HWND application) { SendMessageA(application, WM_SYSCOMMAND, SC_RESTORE, 0); }},
    {"ShowWindowBoth", [](HWND, HWND application) { ShowWindow(application, SW_MINIMIZE); },
     [](HWND, HWND application) { ShowWindow(application, SW_RESTORE); }},
};

class ApplicationMinimise : public ApplicationLoop,
                            public testing::WithParamInterface<MinimiseCase> {};

TEST_P(ApplicationMinimise, HidesTheFormAndRestoringBringsItBackActive) {
    const MinimiseCase& row = GetParam();
    RECT before{};
    RunWith({
        [&] {
            GetWindowRect(formWindow_, &before);
            row.minimise(formWindow_, applicationWindow_);
        },
        [&] {
            EXPECT_TRUE(IsIconic(applicationWindow_));
            EXPECT_FALSE(IsWindowVisible(formWindow_)) << "hidden with the application";
            EXPECT_FALSE(IsIconic(formWindow_)) << "not minimised on its own";
            EXPECT_TRUE(IsWindowVisible(applicationWindow_)) << "the task bar button stays";
            row.restore(formWindow_, applicationWindow_);
        },
        [&] {
            EXPECT_FALSE(IsIconic(applicationWindow_));
            EXPECT_TRUE(IsWindowVisible(formWindow_));
            EXPECT_FALSE(IsIconic(formWindow_));
            RECT after{};
            GetWindowRect(formWindow_, &after);
            EXPECT_TRUE(EqualRect(&before, &after));
            EXPECT_EQ(GetActiveWindow(), formWindow_);
        },
    });
    EXPECT_TRUE(AllStepsRan());
}

INSTANTIATE_TEST_SUITE_P(Ways, ApplicationMinimise, testing::ValuesIn(MinimiseCases),
                         test_helpers::CaseName);

TEST_F(ApplicationWindow, CloseOnItClosesTheMainFormAndEndsTheLoop) {
    RunWith({
        [&] { PostMessageA(applicationWindow_, WM_SYSCOMMAND, SC_CLOSE, 0); },
        [&] {
            EXPECT_FALSE(IsWindowVisible(formWindow_)) << "the main form was closed";
            // The loop is told to end: its WM_QUIT waits behind the posted messages.
            MSG quit;
            EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
        },
    });
    EXPECT_TRUE(AllStepsRan());
    EXPECT_FALSE(IsWindow(applicationWindow_));
}

// An application that never ran still takes its window with it.
TEST(ApplicationObject, DestroysItsWindowWithItself) {
    HWND window = nullptr;
    {
        vcl::TApplication application;
        window = application.Handle();
        ASSERT_TRUE(IsWindow(window));
        EXPECT_EQ(application.Handle(), window) << "one window, made once";
    }
    EXPECT_FALSE(IsWindow(window));
}

// --- keys the loop hands to the form -------------------------------------------------------

struct KeyCase {
    const char* name;
    const char* control;  // the focused control, by name
    WORD key;
    int clicks;  // presses of Button1 that follow
    std::size_t memoLines;
};

void PrintTo(const KeyCase& row, std::ostream* out) { *out << row.name; }

const KeyCase KeyCases[] = {
    {"ReturnOnButton1", "Button1", VK_RETURN, 1, 1},
    {"SpaceOnButton1", "Button1", VK_SPACE, 1, 1},
    // The form has no default button, so Return in an edit box presses nothing.
    {"ReturnInEdit1", "Edit1", VK_RETURN, 0, 1},
    // The memo keeps taking Return as a line break.
    {"ReturnInMemo1", "Memo1", VK_RETURN, 0, 2},
};

class ApplicationKeys : public ApplicationLoop, public testing::WithParamInterface<KeyCase> {};

TEST_P(ApplicationKeys, PressTheFocusedButtonOnly) {
    const KeyCase& row = GetParam();
    auto* control = dynamic_cast<vcl::TWinControl*>(form_->FindComponent(row.control));
    ASSERT_NE(control, nullptr);
    HWND window = control->Handle();
    RunWith({
        [&] { SetFocus(window); },
        [&] {
            ASSERT_EQ(GetFocus(), window);
            PostKey(window, row.key);
        },
        // The characters that the key becomes are posted behind this step: one more round.
        [] {},
        [&] {
            EXPECT_EQ(g_clickLog.clicks, row.clicks);
            if (row.clicks > 0) {
                EXPECT_EQ(g_clickLog.sender, "Button1");
            }
            EXPECT_EQ(form_->Edit1->Text(), "Edit1") << "nothing typed into the edit box";
            EXPECT_EQ(form_->Memo1->Lines().Count(), row.memoLines);
            EXPECT_EQ(GetFocus(), window) << "the focus stays";
        },
    });
    EXPECT_TRUE(AllStepsRan());
}

INSTANTIATE_TEST_SUITE_P(Keys, ApplicationKeys, testing::ValuesIn(KeyCases),
                         test_helpers::CaseName);

// A handler run by Return runs outside any window procedure; what it raises is shown like any
// other handler's exception, and the loop goes on.
TEST_F(ApplicationLoop, ExceptionFromAHandlerRunByReturnIsShownAndTheLoopGoesOn) {
    g_clickLog.action = [] { throw vcl::Exception("refused"); };
    HWND button = form_->Button1->Handle();
    RunWith({
        [&] { SetFocus(button); },
        [&] { PostKey(button, VK_RETURN); },
        [&] {  // inside the box's loop
            HWND box = FindOurMessageBox();
            ASSERT_NE(box, nullptr) << "no box for the exception";
            EXPECT_EQ(MessageBoxText(box), "refused");
            EXPECT_EQ(window_driver::WindowTitle(box), Application->Title());
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        },
        [&] {
            EXPECT_EQ(FindOurMessageBox(), nullptr);
            EXPECT_TRUE(IsWindowVisible(formWindow_));
            EXPECT_EQ(g_clickLog.clicks, 1);
        },
    });
    EXPECT_TRUE(AllStepsRan());
}

}  // namespace
