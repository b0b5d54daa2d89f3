// A form's window: background, focus, the Tab and Return keys, notifications to its controls,
// timer ticks, and closing.
#include <algorithm>

#include "vcl/application.h"
#include "vcl/forms.h"
#include "vcl/timer.h"

namespace vcl {

TForm::~TForm() {
    // The controls' windows go before the form's, and the font after both.
    DestroyComponents();
}

std::string TForm::Caption() const { return HandleAllocated() ? WindowText(Handle()) : caption_; }

void TForm::SetCaption(const std::string& caption) {
    caption_ = caption;
    if (HandleAllocated()) SetWindowTextA(Handle(), caption.c_str());
}

void TForm::SetColor(TColor color) {
    color_ = color;
    if (HandleAllocated()) InvalidateRect(Handle(), nullptr, TRUE);
}

bool TForm::SetProperty(std::string_view name, const PropertyReader& value) {
    if (name == "Caption") {
        SetCaption(value.String());
    } else if (name == "Color") {
        SetColor(ReadColor(value));
    } else if (name.starts_with("Font.")) {
        return font_.SetProperty(name.substr(5), value);
    } else if (name == "PixelsPerInch") {
        SetPixelsPerInch(value.Int32());
    } else if (name == "TextHeight") {
        SetTextHeight(value.Int32());
    } else if (name == "OldCreateOrder") {
        SetOldCreateOrder(value.Boolean());
    } else if (name == "TabOrder" || name == "TabStop") {
        return false;  // a form is not in a Tab round
    } else {
        return TWinControl::SetProperty(name, value);
    }
    return true;
}

HFONT TForm::FontHandle() const { return fontHandle_.get(); }

void TForm::FillCreateParams(CreateParams& params) const {
    params.windowClass = class_.name;
    params.standardClass = nullptr;
    params.caption = caption_;
    params.style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    params.icon = LoadIconA(GetModuleHandleA(nullptr), "MAINICON");
    // Owned by the application window, which stands in the task bar for the program: an owned
    // window has no task bar button of its own.
    params.owner = Application->Handle();
}

// The controls' windows come after the form's, and each gets this font when created.
void TForm::HandleCreated() {
    fontHandle_.reset(font_.CreateHandle());
    SendMessageA(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(fontHandle_.get()), FALSE);
}

void TForm::Show() {
    ShowWindow(Handle(), SW_SHOWNORMAL);
    UpdateWindow(Handle());
    if (!HasFocusInside()) FocusFirstOr(lastFocus_);
}

// Whether the focus is on one of the form's controls already; then nothing moves it.
bool TForm::HasFocusInside() const {
    HWND focus = GetFocus();
    return focus != nullptr && IsChild(Handle(), focus);
}

void TForm::Close() {
    if (Application->MainForm() == this) {
        Application->Terminate();
    }
    ShowWindow(Handle(), SW_HIDE);
}

std::vector<TWinControl*> TForm::TabOrderControls() const {
    std::vector<TWinControl*> controls;
    for (std::size_t i = 0; i < ComponentCount(); ++i) {
        auto* control = dynamic_cast<TWinControl*>(Components(i));
        if (control == nullptr || control->Parent() != this || !control->TabStop() ||
            !control->HandleAllocated() || !IsWindowVisible(control->Handle()) ||
            !IsWindowEnabled(control->Handle())) {
            continue;
        }
        controls.push_back(control);
    }
    // Stable: equal TabOrder values keep the creation order.
    std::stable_sort(
        controls.begin(), controls.end(),
        [](const TWinControl* a, const TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
    return controls;
}

void TForm::SelectNext(HWND from, bool forward) {
    const std::vector<TWinControl*> controls = TabOrderControls();
    if (controls.empty()) return;
    const auto current = std::find_if(
        controls.begin(), controls.end(),
        [from](const TWinControl* c) { return c->Handle() == from || IsChild(c->Handle(), from); });
    std::size_t next;
    if (current == controls.end()) {
        next = forward ? 0 : controls.size() - 1;
    } else {
        const auto index = static_cast<std::size_t>(current - controls.begin());
        next = forward ? (index + 1) % controls.size()
                       : (index + controls.size() - 1) % controls.size();
    }
    SetFocus(controls[next]->Handle());
    controls[next]->TabEnter();
}

bool TForm::HandleDialogKey(HWND focus, WORD key) {
    if (key == VK_TAB) {
        SelectNext(focus, (GetKeyState(VK_SHIFT) & 0x8000) == 0);
        return true;
    }
    TWinControl* control = FromHandle(focus);
    return control != nullptr && control != this && IsChild(Handle(), focus) &&
           control->DialogKey(key);
}

void TForm::FocusFirstOr(HWND remembered) {
    if (remembered != nullptr && IsWindow(remembered) && IsChild(Handle(), remembered)) {
        SetFocus(remembered);
        return;
    }
    const std::vector<TWinControl*> controls = TabOrderControls();
    if (!controls.empty()) SetFocus(controls.front()->Handle());
}

LRESULT TForm::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND: {
            RECT client;
            GetClientRect(Handle(), &client);
            const auto bits = static_cast<std::uint32_t>(color_);
            if ((bits & 0xFF000000u) == 0xFF000000u) {
                FillRect(reinterpret_cast<HDC>(wParam), &client,
                         GetSysColorBrush(static_cast<int>(bits & 0xFFu)));
            } else {
                const win32::UniqueGdiObject<HBRUSH> brush(CreateSolidBrush(ColorToRGB(color_)));
                FillRect(reinterpret_cast<HDC>(wParam), &client, brush.get());
            }
            return 1;
        }
        case WM_COMMAND:
            if (lParam != 0) {
                if (TWinControl* control = FromHandle(reinterpret_cast<HWND>(lParam))) {
                    control->CommandNotification(HIWORD(wParam));
                    return 0;
                }
            }
            break;
        case WM_TIMER:
            for (std::size_t i = 0; i < ComponentCount(); ++i) {
                auto* timer = dynamic_cast<TTimer*>(Components(i));
                if (timer != nullptr && timer->TimerId() == wParam) {
                    timer->Tick();
                    return 0;
                }
            }
            break;
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN: {
            const LRESULT brush = DefaultHandler(message, wParam, lParam);
            SetTextColor(reinterpret_cast<HDC>(wParam), ColorToRGB(font_.Color()));
            return brush;
        }
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND focus = GetFocus();
                if (focus != nullptr && IsChild(Handle(), focus)) lastFocus_ = focus;
            } else if (HIWORD(wParam) == 0) {  // not minimised
                // Focus already on one of the controls stays there; else the last one gets it back.
                if (!HasFocusInside()) FocusFirstOr(lastFocus_);
                return 0;
            }
            break;
        case WM_SETFOCUS:
            FocusFirstOr(lastFocus_);
            return 0;
        case WM_SYSCOMMAND:
            // The main form goes down with the application, whose window has the task bar button.
            if ((wParam & 0xFFF0) == SC_MINIMIZE && Application->MainForm() == this) {
                Application->Minimize();
                return 0;
            }
            break;
        case WM_CLOSE:
            Close();
            return 0;
        default:
            break;
    }
    return DefaultHandler(message, wParam, lParam);
}

}  // namespace vcl
