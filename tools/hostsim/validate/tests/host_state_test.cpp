// The readings of the host's window and of its thread and process (window_state.h,
// process_state.h), on a real window and on this test's own thread: each change a plug-in can make
// is told apart as what was done, and alone; and once put back, a new reading shows nothing
// changed, so that the checks after a plug-in's fault start from the host's world as it was.
#include <gtest/gtest.h>
#include <windows.h>

#include <objbase.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "plugin_host/paint_window.h"
#include "testing/test_helpers.h"
#include "text_format/text_format.h"
#include "tools/hostsim/validate/process_state.h"
#include "tools/hostsim/validate/window_state.h"

namespace hostsim {
namespace {

// Puts an address into words for the changes. The expected texts stop at "0x", since the addresses
// and handles behind it differ from run to run.
std::string Located(uintptr_t address) { return text_format::Hex(static_cast<uint32_t>(address)); }

// Passes everything to the default procedure, so the window goes on working while its own
// procedure is replaced.
LRESULT CALLBACK OtherProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// Only its address matters here; should an exception reach it, it passes the exception on.
LONG WINAPI OtherFilter(EXCEPTION_POINTERS*) { return EXCEPTION_CONTINUE_SEARCH; }

// A window as the validator gives one to a plug-in, and a frame to put it into.
constexpr int WindowX = 40;
// The case of the window's place spells out both numbers ("from 40,420"), so its text must change
// along with them.
constexpr int WindowY = 420;

struct WindowCase {
    const char* name;
    WindowChange::Kind kind;
    // The frame is there for the change of parent; the other cases ignore it.
    std::function<void(HWND window, HWND frame)> change;
    const char* said;  // what the change says, in part
};

void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.name; }

// Each change must touch one thing only, since the test accepts exactly one change told.
const WindowCase windowCases[] = {
    {"its procedure", WindowChange::Procedure,
     [](HWND window, HWND) {
         SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OtherProcedure));
     },
     "replaced the window's procedure (with 0x"},
    {"its style", WindowChange::Style,
     [](HWND window, HWND) {
         // Adds one bit to the style that is there. Setting the bit alone would remove all the
         // others and be told as more than one bit added.
         SetWindowLongW(window, GWL_STYLE, GetWindowLongW(window, GWL_STYLE) | WS_CLIPCHILDREN);
     },
     "(WS_CLIPCHILDREN added)"},
    {"its extended style", WindowChange::ExStyle,
     [](HWND window, HWND) {
         SetWindowLongW(window, GWL_EXSTYLE,
                        GetWindowLongW(window, GWL_EXSTYLE) | WS_EX_TRANSPARENT);
     },
     "(WS_EX_TRANSPARENT added)"},
    {"its user data", WindowChange::UserData,
     [](HWND window, HWND) { SetWindowLongPtrW(window, GWLP_USERDATA, 0x12345678); },
     "set the window's user data to 0x12345678 (it was 0x00000000)"},
    {"its text", WindowChange::Text,
     [](HWND window, HWND) { SetWindowTextW(window, L"another text"); },
     "set the window's text to \"another text\" (it was \"host state test\")"},
    {"its class's background", WindowChange::ClassBackground,
     [](HWND window, HWND) {
         // The brush belongs to the class and not to the one window, so it could outlast this
         // window if it were not put back. A stock brush needs no deleting.
         SetClassLongPtrW(window, GCLP_HBRBACKGROUND,
                          reinterpret_cast<LONG_PTR>(GetStockObject(BLACK_BRUSH)));
     },
     "changed the background brush of the window's class from none to 0x"},
    {"its parent", WindowChange::Parent, [](HWND window, HWND frame) { SetParent(window, frame); },
     "moved the host's window into another window (0x"},
    {"its visibility", WindowChange::Visibility,
     [](HWND window, HWND) { ShowWindow(window, SW_HIDE); }, "hid the host's window"},
    {"its place", WindowChange::Place,
     [](HWND window, HWND) {
         // Only the left edge moves, by 10 from 40 to 50. The flags leave the order of the windows
         // and the activation as they are.
         SetWindowPos(window, nullptr, WindowX + 10, WindowY, 200, 150,
                      SWP_NOZORDER | SWP_NOACTIVATE);
     },
     "moved the host's window from 40,420 200x150 to 50,420 200x150"},
    {"a child window in it", WindowChange::Children,
     [](HWND window, HWND) {
         // The handle is not kept, so PutBack has to find the child from the two readings. Class
         // names ignore case: made as "STATIC", it is told under its registered name, "Static".
         CreateWindowExW(0, L"STATIC", L"child", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, window,
                         nullptr, nullptr, nullptr);
     },
     "created a child window (class \"Static\", text \"child\") in the host's window"},
    {"a region to repaint", WindowChange::Invalidated,
     [](HWND window, HWND) { InvalidateRect(window, nullptr, FALSE); },
     "invalidated the host's window"},
};

class EachWindowChange : public testing::TestWithParam<WindowCase> {};

TEST_P(EachWindowChange, IsToldAloneAndPutBack) {
    const WindowCase& c = GetParam();
    const plugin_host::PaintWindow window(WindowX, WindowY, 200, 150, L"host state test");
    const plugin_host::PaintWindow frame(WindowX + 300, WindowY, 300, 200, L"host state frame");
    const WindowState before = ReadWindowState(window.Handle());
    c.change(window.Handle(), frame.Handle());
    const WindowState now = ReadWindowState(window.Handle());
    const std::vector<WindowChange> changes = WindowChanges(before, now, Located);
    // Exactly one change shows that nothing else was told by mistake, and makes it right to use
    // changes[0].
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].kind, c.kind) << changes[0].what;
    EXPECT_NE(changes[0].what.find(c.said), std::string::npos) << changes[0].what;
    PutBack(before, now);
    // Read anew from the window, so that the result of PutBack is judged by what is there now and
    // not by what it was asked to do.
    const WindowState after = ReadWindowState(window.Handle());
    for (const WindowChange& left : WindowChanges(before, after, Located))
        ADD_FAILURE() << "not put back: " << left.what;
}

INSTANTIATE_TEST_SUITE_P(WindowState, EachWindowChange, testing::ValuesIn(windowCases),
                         test_helpers::CaseName);

// The fields only: nothing is asked of the system about the windows within, and a child made in
// it is not seen.
TEST(WindowState, ReadsOnlyThePartsAskedFor) {
    const plugin_host::PaintWindow window(WindowX, WindowY, 200, 150, L"host state test");
    const WindowState before = ReadWindowState(window.Handle(), WindowFields);
    const HWND child = CreateWindowExW(0, L"STATIC", L"child", WS_CHILD, 0, 0, 20, 20,
                                       window.Handle(), nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(
        WindowChanges(before, ReadWindowState(window.Handle(), WindowFields), Located).empty());
    // The first reading holds no list of child windows, so the full second one has nothing to be
    // compared with. Without this rule, a list read only once would look like a child newly made.
    EXPECT_EQ(WindowChanges(before, ReadWindowState(window.Handle()), Located).size(), 0u)
        << "parts read only once are not compared";
    // This test does not call PutBack, so it removes the child itself.
    DestroyWindow(child);
}

// The text in `said` names the state before as well as after, so each case relies on the state it
// starts from.
struct ProcessCase {
    const char* name;
    ProcessChange::Kind kind;
    std::function<void()> prepare;  // before the first reading
    std::function<void()> change;
    const char* said;
};

void PrintTo(const ProcessCase& c, std::ostream* out) { *out << c.name; }

constexpr wchar_t Variable[] = L"HOSTSIM_STATE_TEST";

// Variables and error modes get a known start in prepare; a process inherits its error mode from
// its parent, so it cannot be taken to be 0. The priority cases have no such step and need the
// tests to be started at normal priority. The message told as 0x0401 is WM_USER, 0x0400, plus 1.
const ProcessCase processCases[] = {
    {"the current folder", ProcessChange::Folder, [] {},
     [] {
         wchar_t temporary[MAX_PATH];
         GetTempPathW(MAX_PATH, temporary);
         // Shows a change only when the tests are not already running in the temporary folder.
         SetCurrentDirectoryW(temporary);
     },
     "changed the current folder from \""},
    {"a variable set", ProcessChange::Environment, [] {},
     [] { SetEnvironmentVariableW(Variable, L"1"); },
     "set the environment variable HOSTSIM_STATE_TEST to \"1\""},
    {"a variable changed", ProcessChange::Environment,
     [] { SetEnvironmentVariableW(Variable, L"1"); },
     [] { SetEnvironmentVariableW(Variable, L"2"); },
     "changed the environment variable HOSTSIM_STATE_TEST from \"1\" to \"2\""},
    {"a variable removed", ProcessChange::Environment,
     [] { SetEnvironmentVariableW(Variable, L"1"); },
     [] { SetEnvironmentVariableW(Variable, nullptr); },
     "removed the environment variable HOSTSIM_STATE_TEST (it was \"1\")"},
    {"the thread's priority", ProcessChange::ThreadPriority, [] {},
     [] { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST); },
     "changed the priority of the host's thread from normal (0) to highest (2)"},
    {"the process's priority class", ProcessChange::PriorityClass, [] {},
     [] { SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS); },
     "changed the priority class of the process from normal (0x0020) to high (0x0080)"},
    {"a COM apartment entered", ProcessChange::Apartment, [] {},
     [] { CoInitializeEx(nullptr, COINIT_MULTITHREADED); },
     "left the host's thread in the multi-threaded COM apartment (it was in none)"},
    {"the process's error mode", ProcessChange::ErrorMode, [] { SetErrorMode(0); },
     [] { SetErrorMode(SEM_FAILCRITICALERRORS); },
     "changed the error mode of the process from 0x0000 (none) to 0x0001 "
     "(SEM_FAILCRITICALERRORS)"},
    {"the thread's error mode", ProcessChange::ThreadErrorMode,
     [] { SetThreadErrorMode(0, nullptr); },
     [] { SetThreadErrorMode(SEM_NOOPENFILEERRORBOX, nullptr); },
     "changed the error mode of the host's thread from 0x0000 (none) to 0x8000 "
     "(SEM_NOOPENFILEERRORBOX)"},
    {"the unhandled-exception filter", ProcessChange::ExceptionFilter, [] {},
     [] { SetUnhandledExceptionFilter(OtherFilter); },
     "replaced the unhandled-exception filter (with 0x"},
    {"WM_QUIT", ProcessChange::Quit, [] {}, [] { PostQuitMessage(3); },
     "left WM_QUIT in the host's queue"},
    {"a message to the thread", ProcessChange::ThreadMessage, [] {},
     [] { PostThreadMessageW(GetCurrentThreadId(), WM_USER + 1, 0, 0); },
     "left a message 0x0401 for the host's thread in its queue"},
};

class EachProcessChange : public testing::TestWithParam<ProcessCase> {};

TEST_P(EachProcessChange, IsToldAloneAndPutBack) {
    const ProcessCase& c = GetParam();
    // Must come before the first reading, or the preparation itself would be told as a change.
    c.prepare();
    const ProcessState before = ReadProcessState();
    c.change();
    const ProcessState now = ReadProcessState();
    const std::vector<ProcessChange> changes = ProcessChanges(before, now, Located);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].kind, c.kind) << changes[0].what;
    EXPECT_NE(changes[0].what.find(c.said), std::string::npos) << changes[0].what;
    // This also matters to the tests that follow on the same thread: a WM_QUIT left in the queue
    // would end the next message loop, and an apartment left entered would refuse one of the other
    // kind.
    PutBack(before, now);
    for (const ProcessChange& left : ProcessChanges(before, ReadProcessState(), Located))
        ADD_FAILURE() << "not put back: " << left.what;
    // PutBack returns to the first reading, in which a prepared variable is still "1". It is
    // removed here, so that a later case which expects to set it anew does not find it.
    SetEnvironmentVariableW(Variable, nullptr);
}

INSTANTIATE_TEST_SUITE_P(ProcessState, EachProcessChange, testing::ValuesIn(processCases),
                         test_helpers::CaseName);

// A timer of the thread comes through the queue too, but it is no message that waits there.
TEST(ProcessState, TellsNoTimerOfTheThreadAsAMessageLeft) {
    const ProcessState before = ReadProcessState();
    // With no window given, the timer belongs to the thread, and its WM_TIMER comes without a
    // window, just like a message posted to the thread.
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, nullptr);
    ASSERT_NE(timer, 0u);
    // Longer than the timer's 10 milliseconds, so it is due when the second reading looks at the
    // queue.
    Sleep(30);
    const std::vector<ProcessChange> changes = ProcessChanges(before, ReadProcessState(), Located);
    KillTimer(nullptr, timer);
    for (const ProcessChange& change : changes) ADD_FAILURE() << change.what;
}

// An apartment entered many times is left as many times.
TEST(ProcessState, LeavesAnApartmentAsOftenAsItWasEntered) {
    const ProcessState before = ReadProcessState();
    // The first call returns S_OK and the other four S_FALSE, but all five count, and each needs
    // its own CoUninitialize before the thread is out of the apartment.
    for (int i = 0; i < 5; ++i) CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    PutBack(before, ReadProcessState());
    EXPECT_TRUE(ProcessChanges(before, ReadProcessState(), Located).empty());
    // Left for good: entering again starts anew.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    // Balances the call just made. Its S_OK was the proof that all five entries were undone; with
    // even one left over it would have been S_FALSE.
    CoUninitialize();
}

TEST(StyleBits, NamesWhatWasAddedAndRemoved) {
    // WS_CHILD is in both values and is not mentioned; what was added comes before what was
    // removed.
    EXPECT_EQ(StyleBitsChanged(WS_CHILD | WS_BORDER, WS_CHILD | WS_CLIPCHILDREN, false),
              "WS_CLIPCHILDREN added, WS_BORDER removed");
    // With true the bits are named as extended styles. They come in an order of their own:
    // WS_EX_TRANSPARENT first, although it is written second here.
    EXPECT_EQ(StyleBitsChanged(0, WS_EX_LAYERED | WS_EX_TRANSPARENT, true),
              "WS_EX_TRANSPARENT, WS_EX_LAYERED added");
    // Bits without a name are still told, as a number, so that no change goes unsaid.
    EXPECT_EQ(StyleBitsChanged(0, 0x0000000F, false), "bits 0x0000000F changed");
}

}  // namespace
}  // namespace hostsim
