// The viewer in the task bar: of its visible top-level windows exactly one gets a button, the
// application window, titled with the program's name; the form belongs to it and so has none.
// Minimising the form minimises the application and hides the form; restoring brings the form
// back as it was; "Close" on the button ends the program; the window goes with the program.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "viewer_fixture.h"
#include "win32/wait_until.h"

namespace {

using viewer_test::ViewerTest;
using window_driver::ClassName;
using window_driver::ScreenRect;
using window_driver::TopLevelWindows;
using window_driver::WindowTitle;

// The rule by which the task bar picks the windows it shows a button for, among the visible
// top-level ones: a window marked WS_EX_APPWINDOW always; else one with no owner that is not a
// tool window.
bool HasTaskBarButton(HWND window) {
    const auto exStyle = static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE));
    if ((exStyle & WS_EX_APPWINDOW) != 0) return true;
    return GetWindow(window, GW_OWNER) == nullptr && (exStyle & WS_EX_TOOLWINDOW) == 0;
}

std::string Describe(const std::vector<HWND>& windows) {
    std::string text;
    for (HWND window : windows) {
        text.append(" ").append(ClassName(window));
        text.append(" '").append(WindowTitle(window)).append("'");
    }
    return text;
}

// How long a test waits for what the viewer does with a posted message in its own time.
constexpr DWORD SettleMs = 10000;

class ViewerTaskBar : public ViewerTest {
protected:
    std::vector<HWND> WindowsWithButtons() {
        std::vector<HWND> found;
        for (HWND window : TopLevelWindows(viewer().ProcessId()))
            if (HasTaskBarButton(window)) found.push_back(window);
        return found;
    }

    // The one window with a button, the application's; null (and a failure) when there is not
    // exactly one, or it is another.
    HWND ApplicationWindow() {
        const std::vector<HWND> found = WindowsWithButtons();
        EXPECT_EQ(found.size(), 1u) << "windows with a task bar button:" << Describe(found);
        if (found.size() != 1) return nullptr;
        EXPECT_EQ(ClassName(found.front()), "TApplication");
        return ClassName(found.front()) == "TApplication" ? found.front() : nullptr;
    }
};

TEST_F(ViewerTaskBar, OneButtonTitledWithTheProgramsNameAndItIsNotTheForm) {
    HWND application = ApplicationWindow();
    ASSERT_NE(application, nullptr);
    EXPECT_EQ(WindowTitle(application), "blockpeek");
    EXPECT_NE(application, viewer().Form());
    EXPECT_EQ(WindowTitle(viewer().Form()), "Form1") << "the form keeps its caption";
}

TEST_F(ViewerTaskBar, FormBelongsToTheApplicationWindowAndHasNoButton) {
    HWND application = ApplicationWindow();
    ASSERT_NE(application, nullptr);
    EXPECT_EQ(GetWindow(viewer().Form(), GW_OWNER), application);
    EXPECT_FALSE(HasTaskBarButton(viewer().Form()));
}

TEST_F(ViewerTaskBar, ApplicationWindowCoversNothingOnTheScreen) {
    HWND application = ApplicationWindow();
    ASSERT_NE(application, nullptr);
    const RECT rect = ScreenRect(application);
    EXPECT_EQ(rect.right - rect.left, 0);
    EXPECT_EQ(rect.bottom - rect.top, 0);
}

// The press's box belongs to the form: it keeps its title and adds no button of its own.
TEST_F(ViewerTaskBar, PressMessageBoxBelongsToTheFormAndAddsNoButton) {
    HWND application = ApplicationWindow();
    ASSERT_NE(application, nullptr);
    HWND button = viewer().Control("TButton", "Button1");
    ASSERT_NE(button, nullptr);
    PostMessageA(button, BM_CLICK, 0, 0);
    std::optional<window_driver::MessageBoxInfo> box;
    ASSERT_TRUE(win32::WaitUntil([&] { return (box = viewer().FindMessageBox()).has_value(); },
                                 SettleMs, 5));
    EXPECT_EQ(box->title, "blockpeek");
    EXPECT_EQ(box->text, "Could not open file mapping object.");
    EXPECT_EQ(GetWindow(box->window, GW_OWNER), viewer().Form());
    EXPECT_EQ(WindowsWithButtons(), std::vector<HWND>{application})
        << Describe(WindowsWithButtons());
    EXPECT_TRUE(viewer().CloseMessageBox(*box));
}

TEST_F(ViewerTaskBar, MinimisingTheFormMinimisesTheApplicationAndRestoringBringsTheFormBack) {
    HWND application = ApplicationWindow();
    ASSERT_NE(application, nullptr);
    HWND form = viewer().Form();
    const RECT before = ScreenRect(form);

    // The form's minimise box.
    PostMessageA(form, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(win32::WaitUntil([&] { return IsIconic(application) && !IsWindowVisible(form); },
                                 SettleMs, 5))
        << "application minimised " << IsIconic(application) << ", form visible "
        << IsWindowVisible(form);
    EXPECT_FALSE(IsIconic(form)) << "the form is hidden, not minimised on its own";
    EXPECT_EQ(WindowsWithButtons(), std::vector<HWND>{application}) << "the button stays";

    // "Restore" on the task bar button.
    PostMessageA(application, WM_SYSCOMMAND, SC_RESTORE, 0);
    ASSERT_TRUE(win32::WaitUntil([&] { return !IsIconic(application) && IsWindowVisible(form); },
                                 SettleMs, 5))
        << "application minimised " << IsIconic(application) << ", form visible "
        << IsWindowVisible(form);
    EXPECT_FALSE(IsIconic(form));
    const RECT after = ScreenRect(form);
    EXPECT_TRUE(EqualRect(&before, &after))
        << "form at " << after.left << "," << after.top << " " << after.right - after.left << "x"
        << after.bottom - after.top;
    // And it works as before.
    const viewer_driver::PressOutcome press = viewer().Press();
    ASSERT_TRUE(press.box.has_value());
    EXPECT_EQ(press.box->text, "Could not open file mapping object.");
}

TEST_F(ViewerTaskBar, CloseOnTheButtonEndsTheProgramWithExitCodeZero) {
    HWND application = ApplicationWindow();
    ASSERT_NE(application, nullptr);
    PostMessageA(application, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(WaitForSingleObject(viewer().Process(), 20000), WAIT_OBJECT_0);
    DWORD exitCode = 1;
    GetExitCodeProcess(viewer().Process(), &exitCode);
    EXPECT_EQ(exitCode, 0u);
    EXPECT_FALSE(IsWindow(application));
}

TEST_F(ViewerTaskBar, ApplicationWindowIsGoneOnceTheFormIsClosed) {
    HWND application = ApplicationWindow();
    ASSERT_NE(application, nullptr);
    EXPECT_EQ(viewer().Close(), std::optional<DWORD>(0u));
    EXPECT_FALSE(IsWindow(application));
}

}  // namespace
