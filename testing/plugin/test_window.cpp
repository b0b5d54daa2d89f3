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
    RegisterClassW(&windowClass);         // fails harmlessly when already registered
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
    window_.reset(CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, ClassName, L"tintvis test",
                                  WS_POPUP, x, y, width, height, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr));
    ShowWindow(window_.get(), SW_SHOWNOACTIVATE);
    DrainMessages();
    ValidateRect(window_.get(), nullptr);
}

TestWindow::~TestWindow() {
    window_.reset();
    DrainMessages();
}

void TestWindow::Fill(COLORREF colour) const {
    const win32::UniqueWindowDc context = win32::GetWindowDc(window_.get());
    const win32::UniqueGdiObject<HBRUSH> brush(CreateSolidBrush(colour));
    const RECT all{0, 0, width_, height_};
    FillRect(context.get().dc, &all, brush.get());
}

COLORREF TestWindow::Pixel(int x, int y) const {
    return GetPixel(win32::GetWindowDc(window_.get()).get().dc, x, y);
}

}  // namespace tintvis_test
