#include "vcl/controls.h"

#include <map>

#include "vcl/exception.h"

namespace vcl {
namespace {

constexpr char ObjectProperty[] = "vcl.TWinControl";

// The control whose CreateWindowEx is running: the first message for a window with no object
// yet belongs to it (WM_GETMINMAXINFO arrives even before WM_NCCREATE).
TWinControl* g_creating = nullptr;

// Our window classes by name, and the procedures of the standard classes they stand on.
std::map<std::string, WNDPROC>& StandardProcs() {
    static std::map<std::string, WNDPROC> procs;
    return procs;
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
    auto* control = static_cast<TWinControl*>(GetPropA(window, ObjectProperty));
    if (control == nullptr && g_creating != nullptr) {
        control = g_creating;
        g_creating = nullptr;
        control->handle_.reset(window);
        SetPropA(window, ObjectProperty, control);
    }
    if (control == nullptr) {
        char className[256] = {};
        GetClassNameA(window, className, sizeof className);
        const auto found = StandardProcs().find(className);
        WNDPROC proc = found != StandardProcs().end() ? found->second : DefWindowProcA;
        return CallWindowProcA(proc, window, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        RemovePropA(window, ObjectProperty);
        const LRESULT result =
            CallWindowProcA(control->defaultProc_, window, message, wParam, lParam);
        control->handle_.release();  // the window is gone: nothing left to destroy
        return result;
    }
    try {
        return control->WndProc(message, wParam, lParam);
    } catch (...) {
        HandleEventException();
        return 0;
    }
}

TWinControl::~TWinControl() { DestroyHandle(); }

TWinControl* TWinControl::FromHandle(HWND window) {
    if (window == nullptr) return nullptr;
    return static_cast<TWinControl*>(GetPropA(window, ObjectProperty));
}

void TWinControl::CreateHandle() {
    if (handle_) return;
    CreateParams params;
    FillCreateParams(params);

    if (const auto found = StandardProcs().find(params.windowClass);
        found != StandardProcs().end()) {
        defaultProc_ = found->second;
    } else {
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        if (params.standardClass != nullptr) {
            // A superclass: the standard control's class with our name and our procedure in
            // front of its own.
            if (!GetClassInfoExA(nullptr, params.standardClass, &windowClass)) {
                throw Exception(std::string("the window class ") + params.standardClass +
                                " is missing");
            }
            defaultProc_ = windowClass.lpfnWndProc;
        } else {
            windowClass.style = CS_DBLCLKS;
            windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
            windowClass.hIcon = params.icon;
            defaultProc_ = DefWindowProcA;
        }
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = RouteMessage;
        windowClass.hInstance = ModuleInstance();
        windowClass.lpszClassName = params.windowClass.c_str();
        windowClass.style &= ~static_cast<UINT>(CS_GLOBALCLASS);
        if (RegisterClassExA(&windowClass) == 0) {
            throw Exception("cannot register the window class " + params.windowClass);
        }
        StandardProcs()[params.windowClass] = defaultProc_;
    }

    const bool child = parent_ != nullptr;
    g_creating = this;
    HWND window = CreateWindowExA(params.exStyle, params.windowClass.c_str(),
                                  params.caption.c_str(), params.style, left_, top_, width_,
                                  height_, child ? parent_->Handle() : params.owner, nullptr,
                                  ModuleInstance(), nullptr);
    g_creating = nullptr;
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
