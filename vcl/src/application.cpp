#include "vcl/application.h"

namespace vcl {
namespace {

TApplication g_application;

}  // namespace

TApplication* const Application = &g_application;

void HandleEventException() { Application->HandleException(std::current_exception()); }

void TApplication::Initialize() { Title(); }

const std::string& TApplication::Title() {
    if (title_.empty()) {
        char path[MAX_PATH] = {};
        const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
        std::string file(path, length);
        const std::size_t slash = file.find_last_of("\\/");
        if (slash != std::string::npos) file.erase(0, slash + 1);
        const std::size_t dot = file.find_last_of('.');
        if (dot != std::string::npos && dot != 0) file.erase(dot);
        title_ = file;
    }
    return title_;
}

void TApplication::Run() {
    if (mainForm_ != nullptr) {
        mainForm_->Show();
        MSG message;
        while (GetMessageA(&message, nullptr, 0, 0) > 0) {
            if (IsTabKey(message)) continue;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    mainForm_ = nullptr;
    DestroyComponents();
}

void TApplication::Terminate() { PostQuitMessage(0); }

bool TApplication::IsTabKey(const MSG& message) const {
    if (message.message != WM_KEYDOWN || message.wParam != VK_TAB) return false;
    if ((GetKeyState(VK_CONTROL) & 0x8000) != 0 || (GetKeyState(VK_MENU) & 0x8000) != 0) return false;
    auto* form = dynamic_cast<TForm*>(TWinControl::FromHandle(GetAncestor(message.hwnd, GA_ROOT)));
    if (form == nullptr) return false;
    form->SelectNext(message.hwnd, (GetKeyState(VK_SHIFT) & 0x8000) == 0);
    return true;
}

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
