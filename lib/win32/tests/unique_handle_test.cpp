// The owners of Win32 resources, on real resources: each kind gives back what it holds exactly
// once, when it goes, on reset() or after a move, and never what it has released.
#include <gtest/gtest.h>

#include <utility>

#include "win32/unique_handle.h"

namespace {

bool IsOpenHandle(HANDLE handle) {
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != 0;
}

HANDLE NewEvent() { return CreateEventA(nullptr, TRUE, FALSE, nullptr); }

TEST(UniqueHandle, ClosesWhatItHoldsWhenItGoes) {
    HANDLE raw = NewEvent();
    ASSERT_NE(raw, nullptr);
    {
        const win32::UniqueHandle owner(raw);
        EXPECT_TRUE(owner);
        EXPECT_EQ(owner.get(), raw);
        EXPECT_TRUE(IsOpenHandle(raw));
    }
    EXPECT_FALSE(IsOpenHandle(raw));
}

TEST(UniqueHandle, MovesOwnershipAndClosesOnce) {
    HANDLE raw = NewEvent();
    win32::UniqueHandle first(raw);
    win32::UniqueHandle second(std::move(first));
    EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): a moved-from owner holds nothing
    EXPECT_EQ(second.get(), raw);

    HANDLE other = NewEvent();
    win32::UniqueHandle third(other);
    third = std::move(second);  // closes `other`, takes `raw`
    EXPECT_FALSE(IsOpenHandle(other));
    EXPECT_TRUE(IsOpenHandle(raw));
    third.reset();
    EXPECT_FALSE(IsOpenHandle(raw));
    EXPECT_FALSE(third);
}

TEST(UniqueHandle, ReleaseHandsTheHandleOverUnclosed) {
    HANDLE raw = NewEvent();
    {
        win32::UniqueHandle owner(raw);
        EXPECT_EQ(owner.release(), raw);
        EXPECT_FALSE(owner);
    }
    EXPECT_TRUE(IsOpenHandle(raw));
    CloseHandle(raw);
}

TEST(UniqueHandle, NullAndInvalidHandleValueHoldNothing) {
    EXPECT_FALSE(win32::UniqueHandle());
    EXPECT_FALSE(win32::UniqueHandle(nullptr));
    // What CreateFile answers on failure: not a handle to close.
    const win32::UniqueHandle failed(CreateFileA("Z:\\no\\such\\folder\\file", GENERIC_READ, 0,
                                                 nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_EQ(failed.get(), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(failed);
}

TEST(UniqueView, UnmapsTheView) {
    const win32::UniqueHandle mapping(
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr));
    ASSERT_TRUE(mapping);
    void* address = nullptr;
    {
        const win32::UniqueView view(MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
        ASSERT_TRUE(view);
        address = view.get();
        MEMORY_BASIC_INFORMATION region{};
        ASSERT_EQ(VirtualQuery(address, &region, sizeof region), sizeof region);
        EXPECT_EQ(region.Type, static_cast<DWORD>(MEM_MAPPED));
    }
    MEMORY_BASIC_INFORMATION region{};
    ASSERT_EQ(VirtualQuery(address, &region, sizeof region), sizeof region);
    EXPECT_EQ(region.State, static_cast<DWORD>(MEM_FREE));
}

TEST(UniqueGdiObject, DeletesTheObject) {
    HBRUSH raw = CreateSolidBrush(RGB(1, 2, 3));
    ASSERT_NE(raw, nullptr);
    {
        const win32::UniqueGdiObject<HBRUSH> brush(raw);
        EXPECT_EQ(GetObjectType(brush.get()), static_cast<DWORD>(OBJ_BRUSH));
    }
    EXPECT_EQ(GetObjectType(raw), 0u);
}

TEST(UniqueWindow, DestroysTheWindow) {
    HWND raw = CreateWindowExA(0, "STATIC", "owned", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(raw, nullptr);
    { const win32::UniqueWindow window(raw); }
    EXPECT_FALSE(IsWindow(raw));
}

// A window that its procedure lets go of on WM_NCDESTROY, as a window object does: while
// reset() destroys it, its last messages still find it through get(), and nothing is destroyed
// twice.
win32::UniqueWindow* g_ownerOfTracked = nullptr;
bool g_destroyFoundItself = false;
int g_ncDestroys = 0;

LRESULT CALLBACK TrackedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) g_destroyFoundItself = g_ownerOfTracked->get() == window;
    if (message == WM_NCDESTROY) {
        ++g_ncDestroys;
        EXPECT_EQ(g_ownerOfTracked->release(), window);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST(UniqueWindow, ItsLastMessagesStillFindTheWindow) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = TrackedWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "UniqueWindowTracked";
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    win32::UniqueWindow window(CreateWindowExA(0, windowClass.lpszClassName, "", WS_POPUP, 0, 0, 10,
                                               10, nullptr, nullptr, windowClass.hInstance,
                                               nullptr));
    ASSERT_TRUE(window);
    const HWND raw = window.get();
    g_ownerOfTracked = &window;
    window.reset();
    g_ownerOfTracked = nullptr;
    EXPECT_TRUE(g_destroyFoundItself);
    EXPECT_EQ(g_ncDestroys, 1);
    EXPECT_FALSE(IsWindow(raw));
    EXPECT_FALSE(window);
    UnregisterClassA(windowClass.lpszClassName, windowClass.hInstance);
}

TEST(UniqueWindowDc, HoldsTheWindowWithItsContext) {
    const win32::UniqueWindowDc screen = win32::GetWindowDc(nullptr);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen.get().window, nullptr);
    EXPECT_EQ(GetObjectType(screen.get().dc), static_cast<DWORD>(OBJ_DC));
}

TEST(UniqueModule, FreesTheLibrary) {
    // A system library that a test program does not load by itself.
    constexpr char name[] = "msimg32.dll";
    if (GetModuleHandleA(name) != nullptr) GTEST_SKIP() << name << " is loaded already";
    {
        const win32::UniqueModule module(LoadLibraryA(name));
        ASSERT_TRUE(module);
        EXPECT_EQ(GetModuleHandleA(name), module.get());
    }
    EXPECT_EQ(GetModuleHandleA(name), nullptr);
}

// A stream in memory, an object of ole32: Release answers the references left.
TEST(UniqueCom, GivesBackItsReferenceOnceAfterAMove) {
    IStream* raw = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &raw), S_OK);
    raw->AddRef();  // a second reference, kept to see what the owners give back
    {
        win32::UniqueCom<IStream> first(raw);
        const win32::UniqueCom<IStream> second(std::move(first));
        EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): a moved-from owner holds nothing
        EXPECT_EQ(second.get(), raw);
    }
    EXPECT_EQ(raw->Release(), 0u);  // the owners gave back theirs: this one was the last
}

}  // namespace
