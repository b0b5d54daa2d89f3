#include "vcl/application.h"

#include "win32/program_folder.h"
#include "window_binding.h"

namespace vcl {
namespace {

TApplication g_application;

constexpr char WindowClass[] = "TApplication";
constexpr char ObjectProperty[] = "vcl.TApplication";

// Posted to the application window when it has got the focus: by the time it is handled, a
// restore has shown the forms again and the main form can take the activation over.
constexpr UINT PassActivation = WM_USER + 1;

bool IsKeyDown(int virtualKey) { return (GetKeyState(virtualKey) & 0x8000) != 0; }

}  // namespace

TApplication* const Application = &g_application;

void HandleEventException() { Application->HandleException(std::current_exception()); }

TApplication::~TApplication() {
    // The forms first: destroying their owner's window would take theirs with it.
    DestroyComponents();
    DestroyHandle();
}

void TApplication::Initialize() {
    Title();
    Handle();
}

const std::string& TApplication::Title() {
    if (title_.empty()) {
        std::string file = win32::ProgramPath();
        const std::size_t slash = file.find_last_of("\\/");
        if (slash != std::string::npos) file.erase(0, slash + 1);
        const std::size_t dot = file.find_last_of('.');
        if (dot != std::string::npos && dot != 0) file.erase(dot);
        title_ = file;
    }
    return title_;
}

// --- the application window ----------------------------------------------------------------

HWND TApplication::Handle() {
    if (!handle_) CreateHandle();
    return handle_.get();
}

void TApplication::CreateHandle() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    if (!GetClassInfoExA(instance, WindowClass, &windowClass)) {
        windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = WindowProc;
        windowClass.hInstance = instance;
        // What the task bar shows beside the title.
        windowClass.hIcon = LoadIconA(instance, "MAINICON");
        windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
        windowClass.lpszClassName = WindowClass;
        if (RegisterClassExA(&windowClass) == 0) {
            throw Exception(std::string("cannot register the window class ") + WindowClass);
        }
    }
    // A pop-up without a sizing frame keeps the size it is given, even none: the window covers
    // nothing on the screen. The caption and the system menu give its task bar button the
    // usual menu (restore, minimise, close).
    const DWORD style = WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX;
    const int centreX = GetSystemMetrics(SM_CXSCREEN) / 2;
    const int centreY = GetSystemMetrics(SM_CYSCREEN) / 2;
    HWND window = CreateWindowExA(0, WindowClass, Title().c_str(), style, centreX, centreY, 0, 0,
                                  nullptr, nullptr, instance, this);
    // WM_NCCREATE has put the window in handle_ already (see window_binding.h).
    if (window == nullptr) throw Exception("cannot create the application window");
}

void TApplication::DestroyHandle() {
    handle_.reset();  // on WM_NCDESTROY the window lets go of itself first
}

LRESULT CALLBACK TApplication::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TApplication* application =
        BindWindow(window, message, lParam, ObjectProperty, &TApplication::handle_);
    if (application == nullptr || message == WM_NCDESTROY)
        return DefWindowProcA(window, message, wParam, lParam);
    try {
        return application->WndProc(message, wParam, lParam);
    } catch (...) {
        application->HandleException(std::current_exception());
        return 0;
    }
}

LRESULT TApplication::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = handle_.get();
    switch (message) {
        case WM_SYSCOMMAND:
            // From the task bar button's menu, or the keyboard while the application is minimised.
            switch (wParam & 0xFFF0) {
                case SC_MINIMIZE:
                    Minimize();
                    return 0;
                case SC_RESTORE:
                    Restore();
                    return 0;
                default:
                    break;
            }
            break;
        case WM_SIZE:
            // The forms go and come back with the application window, whoever minimised or restored
            // it (not every system hides owned windows with their owner by itself).
            if (wParam == SIZE_MINIMIZED) {
                ShowOwnedPopups(window, FALSE);
            } else if (wParam == SIZE_RESTORED) {
                ShowOwnedPopups(window, TRUE);
                // Activated while still minimised, the window got no focus to pass on.
                if (GetActiveWindow() == window) PostMessageA(window, PassActivation, 0, 0);
            }
            break;
        case WM_SETFOCUS:
            PostMessageA(window, PassActivation, 0, 0);
            break;
        case PassActivation:
            if (GetActiveWindow() == window && !IsIconic(window)) ActivateMainForm();
            return 0;
        case WM_CLOSE:
            // "Close" on the task bar button closes the main form, which ends the program.
            if (mainForm_ != nullptr) {
                mainForm_->Close();
            } else {
                Terminate();
            }
            return 0;
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void TApplication::ActivateMainForm() {
    if (mainForm_ == nullptr || !mainForm_->HandleAllocated()) return;
    HWND form = mainForm_->Handle();
    if (!IsWindowVisible(form)) return;
    // While a modal box is up the form is disabled; the box it waits for takes the activation.
    HWND target = GetLastActivePopup(form);
    if (target == nullptr || !IsWindowVisible(target) || !IsWindowEnabled(target)) target = form;
    if (IsWindowEnabled(target)) SetActiveWindow(target);
}

void TApplication::Minimize() { ShowWindow(Handle(), SW_MINIMIZE); }

void TApplication::Restore() {
    if (IsIconic(Handle())) ShowWindow(handle_.get(), SW_RESTORE);
    ActivateMainForm();
}

// --- the message loop ----------------------------------------------------------------------

void TApplication::Run() {
    if (mainForm_ != nullptr) {
        // Not activated: the main form, shown next, takes the activation.
        ShowWindow(Handle(), SW_SHOWNA);
        mainForm_->Show();
        MSG message;
        while (GetMessageA(&message, nullptr, 0, 0) > 0) HandleMessage(message);
    }
    mainForm_ = nullptr;
    DestroyComponents();
    DestroyHandle();
}

void TApplication::HandleMessage(MSG& message) {
    // A key that a form handles runs code of the program outside any window procedure: an
    // exception from it is shown here, and the loop goes on.
    try {
        if (IsDialogKey(message)) return;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    } catch (...) {
        HandleException(std::current_exception());
    }
}

void TApplication::Terminate() { PostQuitMessage(0); }

// Tab and Return go to the form of the control with the focus instead of to the control: the
// form moves the focus, or hands Return to the focused control (a push button presses itself).
bool TApplication::IsDialogKey(const MSG& message) const {
    if (message.message != WM_KEYDOWN ||
        (message.wParam != VK_TAB && message.wParam != VK_RETURN)) {
        return false;
    }
    if (IsKeyDown(VK_CONTROL) || IsKeyDown(VK_MENU)) return false;
    auto* form = dynamic_cast<TForm*>(TWinControl::FromHandle(GetAncestor(message.hwnd, GA_ROOT)));
    if (form == nullptr) return false;
    return form->HandleDialogKey(message.hwnd, static_cast<WORD>(message.wParam));
}

// --- message boxes -------------------------------------------------------------------------

HWND TApplication::DialogOwner() const {
    HWND active = GetActiveWindow();
    if (dynamic_cast<TForm*>(TWinControl::FromHandle(active)) != nullptr) return active;
    return mainForm_ != nullptr ? mainForm_->Handle() : nullptr;
}

void TApplication::ShowException(const std::exception& error) {
    MessageBoxA(DialogOwner(), error.what(), Title().c_str(), MB_OK | MB_ICONSTOP);
}

void TApplication::HandleException(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowException(Exception("An exception of unknown kind was raised."));
    }
}

}  // namespace vcl
