// The thread on which the player calls a build of the plug-in: every call of a build on one thread
// of its own, in order; the caller's window answering while a call runs, a message the plug-in
// sends it included; a call that does not answer in time given up, with nothing more made on the
// thread, and the thread's late return harming nothing; a function of the wrong convention told.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <vector>

#include "tools/hostsim/player/plugin_thread.h"

// Functions as a plug-in's, each called with two arguments.
extern "C" {
DWORD calledOn[8];
int32_t __cdecl NotesItsThread(uint32_t slot, uint32_t answer) {
    calledOn[slot] = GetCurrentThreadId();
    return static_cast<int32_t>(answer);
}
int32_t __stdcall StdcallTwo(uint32_t a, uint32_t b) { return static_cast<int32_t>(a + b); }
// Sends `window` a message of its own and answers what the window's procedure answered.
int32_t __cdecl SendsToTheWindow(uint32_t window, uint32_t) {
    return static_cast<int32_t>(
        SendMessageA(reinterpret_cast<HWND>(static_cast<uintptr_t>(window)), WM_APP, 0, 0));
}
// Waits for the event until it is set, as a plug-in that hangs does, then answers 9.
int32_t __cdecl WaitsForTheEvent(uint32_t event, uint32_t) {
    WaitForSingleObject(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(event)), INFINITE);
    return 9;
}
}

namespace {

using hostsim::PluginThread;

uint32_t Value(const void* pointer) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

template <typename Function>
const void* Address(Function* function) {
    return reinterpret_cast<const void*>(function);
}

TEST(PluginThread, CallsOnOneThreadOfItsOwnInOrder) {
    PluginThread thread;
    ASSERT_TRUE(thread.Start().has_value());
    for (uint32_t slot = 0; slot < 8; ++slot) {
        const auto call = thread.Call(Address(NotesItsThread), {slot, 100 + slot}, 10);
        ASSERT_TRUE(call.has_value());
        EXPECT_EQ(call->answer, static_cast<int32_t>(100 + slot));
        EXPECT_EQ(call->removed, 0);
    }
    EXPECT_NE(calledOn[0], GetCurrentThreadId());
    for (DWORD id : calledOn) EXPECT_EQ(id, calledOn[0]);
    // Through the stub: a function of the wrong convention is told, and harms nothing.
    const auto wrong = thread.Call(Address(StdcallTwo), {3, 4}, 10);
    ASSERT_TRUE(wrong.has_value());
    EXPECT_EQ(wrong->answer, 7);
    EXPECT_EQ(wrong->removed, 8);
    EXPECT_FALSE(thread.Hung());
}

LRESULT CALLBACK AnswersApp(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP) return 77;
    return DefWindowProcA(window, message, wParam, lParam);
}

// The plug-in may send the host's window a message while it runs (a new title, a size): the
// window's thread, waiting for the answer, handles it.
TEST(PluginThread, TheWindowAnswersWhileTheCallRuns) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &AnswersApp;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "PluginThreadTestWindow";
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    const HWND window = CreateWindowExA(0, windowClass.lpszClassName, "", WS_OVERLAPPED, 0, 0, 50,
                                        50, nullptr, nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    PluginThread thread;
    ASSERT_TRUE(thread.Start().has_value());
    const auto call = thread.Call(Address(SendsToTheWindow), {Value(window), 0}, 10);
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->answer, 77);
    DestroyWindow(window);
    UnregisterClassA(windowClass.lpszClassName, windowClass.hInstance);
}

TEST(PluginThread, GivesUpACallThatDoesNotAnswerInTimeAndMakesNoMore) {
    const HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(release, nullptr);
    {
        PluginThread thread;
        ASSERT_TRUE(thread.Start().has_value());
        const ULONGLONG start = GetTickCount64();
        EXPECT_FALSE(thread.Call(Address(WaitsForTheEvent), {Value(release), 0}, 0.2).has_value());
        EXPECT_GE(GetTickCount64() - start, 150u);
        EXPECT_TRUE(thread.Hung());
        calledOn[0] = 0;
        EXPECT_FALSE(thread.Call(Address(NotesItsThread), {0, 1}, 10).has_value());
        EXPECT_EQ(calledOn[0], 0u);
        // Left where it is: the thread is not waited for as the owner goes.
    }
    // Its late answer goes to what the thread owns; a new thread of a new build calls as ever.
    SetEvent(release);
    PluginThread next;
    ASSERT_TRUE(next.Start().has_value());
    const auto call = next.Call(Address(NotesItsThread), {1, 5}, 10);
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->answer, 5);
    CloseHandle(release);
}

TEST(PluginThread, MakesNoCallBeforeItStarts) {
    PluginThread thread;
    EXPECT_FALSE(thread.Call(Address(NotesItsThread), {0, 1}, 10).has_value());
    EXPECT_FALSE(thread.Hung());
    EXPECT_EQ(thread.RecordRoom(), nullptr);
    ASSERT_TRUE(thread.Start().has_value());
    EXPECT_NE(thread.RecordRoom(), nullptr);
}

}  // namespace
