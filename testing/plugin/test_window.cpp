#include "test_window.h"

namespace tintvis_test {
namespace {

constexpr wchar_t ClassName[] = L"TintvisTestWindow";

void RegisterClassOnce() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = ClassName;
    windowClass.hbrBackground = nullptr;  // no erasing: paints stay
    RegisterClassW(&windowClass);  // fails harmlessly when already registered
}

// Lets the window's creation messages run now, so that none of them arrives between a paint
// and the reading of its pixels.
void DrainMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&message);
    }
}

}  // namespace

TestWindow::TestWindow(int x, int y, int width, int height) : width_(width), height_(height) {
    RegisterClassOnce();
    // Shown without being activated, so that it takes the keyboard focus from no other test.
    window_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, ClassName, L"tintvis test",
                              WS_POPUP, x, y, width, height, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    ShowWindow(window_, SW_SHOWNOACTIVATE);
    DrainMessages();
    ValidateRect(window_, nullptr);
}

TestWindow::~TestWindow() {
    DestroyWindow(window_);
    DrainMessages();
}

void TestWindow::Fill(COLORREF colour) const {
    HDC context = GetDC(window_);
    HBRUSH brush = CreateSolidBrush(colour);
    const RECT all{0, 0, width_, height_};
    FillRect(context, &all, brush);
    DeleteObject(brush);
    ReleaseDC(window_, context);
}

COLORREF TestWindow::Pixel(int x, int y) const {
    HDC context = GetDC(window_);
    const COLORREF colour = GetPixel(context, x, y);
    ReleaseDC(window_, context);
    return colour;
}

}  // namespace tintvis_test
