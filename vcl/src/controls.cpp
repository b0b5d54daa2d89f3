#include "vcl/controls.h"

#include <map>

#include "vcl/exception.h"
#include "window_binding.h"

namespace vcl {
namespace {

constexpr char ObjectProperty[] = "vcl.TWinControl";

// Our window classes by name, and the procedures of the standard classes they stand on: what a
// window of the class gets for the messages before it is bound to its control, and what each
// control keeps as its default procedure.
std::map<std::string, WNDPROC>& StandardProcs() {
    static std::map<std::string, WNDPROC> procs;
    return procs;
}

WNDPROC StandardProcOf(HWND window) {
    char className[256] = {};
    GetClassNameA(window, className, sizeof className);
    const auto found = StandardProcs().find(className);
    return found != StandardProcs().end() ? found->second : DefWindowProcA;
}

HINSTANCE ModuleInstance() { return GetModuleHandleA(nullptr); }

}  // namespace

std::string WindowText(HWND window) {
    const int length = GetWindowTextLengthA(window);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const int copied = GetWindowTextA(window, text.data(), length + 1);
    text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
    return text;
}

LRESULT CALLBACK RouteMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TWinControl* control =
        BindWindow(window, message, lParam, ObjectProperty, &TWinControl::handle_);
    if (control == nullptr)
        return CallWindowProcA(StandardProcOf(window), window, message, wParam, lParam);
    if (message == WM_NCDESTROY)
        return CallWindowProcA(control->defaultProc_, window, message, wParam, lParam);
    try {
        return control->WndProc(message, wParam, lParam);
    } catch (...) {
        HandleEventException();
        return 0;
    }
}

namespace {

// Registers `windowClass` the first time, with RouteMessage as its procedure: a superclass of
// `standardClass` (the standard control's class with our name and our procedure in front of its
// own), or a window of its own with `icon` when there is no standard class. Returns the
// procedure that the class stands on, recorded once in StandardProcs.
WNDPROC RegisterWindowClass(const std::string& windowClass, const char* standardClass, HICON icon) {
    if (const auto found = StandardProcs().find(windowClass); found != StandardProcs().end())
        return found->second;
    WNDCLASSEXA registered{};
    registered.cbSize = sizeof registered;
    WNDPROC standardProc = DefWindowProcA;
    if (standardClass != nullptr) {
        if (!GetClassInfoExA(nullptr, standardClass, &registered)) {
            throw Exception(std::string("the window class ") + standardClass + " is missing");
        }
        standardProc = registered.lpfnWndProc;
    } else {
        registered.style = CS_DBLCLKS;
        registered.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
        registered.hIcon = icon;
    }
    registered.cbSize = sizeof registered;
    registered.lpfnWndProc = RouteMessage;
    registered.hInstance = ModuleInstance();
    registered.lpszClassName = windowClass.c_str();
    registered.style &= ~static_cast<UINT>(CS_GLOBALCLASS);
    if (RegisterClassExA(&registered) == 0) {
        throw Exception("cannot register the window class " + windowClass);
    }
    StandardProcs()[windowClass] = standardProc;
    return standardProc;
}

}  // namespace

TWinControl::~TWinControl() { DestroyHandle(); }

TWinControl* TWinControl::FromHandle(HWND window) {
    return BoundObject<TWinControl>(window, ObjectProperty);
}

void TWinControl::CreateHandle() {
    if (handle_) return;
    CreateParams params;
    FillCreateParams(params);

    defaultProc_ = RegisterWindowClass(params.windowClass, params.standardClass, params.icon);

    const bool child = parent_ != nullptr;
    // WM_NCCREATE puts the window in handle_ (see window_binding.h).
    HWND window =
        CreateWindowExA(params.exStyle, params.windowClass.c_str(), params.caption.c_str(),
                        params.style, left_, top_, width_, height_,
                        child ? parent_->Handle() : params.owner, nullptr, ModuleInstance(), this);
    if (window == nullptr) {
        handle_.release();  // a window that went on WM_NCCREATE's refusal is gone already
        throw Exception("cannot create the window of " + Name() + " (" + ClassName() + ")");
    }
    if (HFONT font = FontHandle(); font != nullptr) {
        SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    HandleCreated();
}

void TWinControl::DestroyHandle() {
    handle_.reset();  // on WM_NCDESTROY the window lets go of itself first
}

void TWinControl::SetLeft(int left) {
    left_ = left;
    UpdateBounds();
}

void TWinControl::SetTop(int top) {
    top_ = top;
    UpdateBounds();
}

void TWinControl::SetWidth(int width) {
    width_ = width;
    UpdateBounds();
}

void TWinControl::SetHeight(int height) {
    height_ = height;
    UpdateBounds();
}

void TWinControl::UpdateBounds() {
    if (HandleAllocated()) {
        SetWindowPos(Handle(), nullptr, left_, top_, width_, height_,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

bool TWinControl::SetProperty(std::string_view name, const PropertyReader& value) {
    if (name == "Left") {
        SetLeft(value.Int32());
    } else if (name == "Top") {
        SetTop(value.Int32());
    } else if (name == "Width") {
        SetWidth(value.Int32());
    } else if (name == "Height") {
        SetHeight(value.Int32());
    } else if (name == "TabOrder") {
        SetTabOrder(value.Int32());
    } else if (name == "TabStop") {
        SetTabStop(value.Boolean());
    } else {
        return TComponent::SetProperty(name, value);
    }
    return true;
}

void TWinControl::Loaded() { CreateHandle(); }

void TWinControl::CommandNotification(WORD) {}

bool TWinControl::DialogKey(WORD) { return false; }

HFONT TWinControl::FontHandle() const {
    return parent_ != nullptr ? parent_->FontHandle() : nullptr;
}

LRESULT TWinControl::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefaultHandler(message, wParam, lParam);
}

LRESULT TWinControl::DefaultHandler(UINT message, WPARAM wParam, LPARAM lParam) {
    return CallWindowProcA(defaultProc_, handle_.get(), message, wParam, lParam);
}

}  // namespace vcl
