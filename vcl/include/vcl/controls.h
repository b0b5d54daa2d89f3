// TWinControl: a component with a window. Each control is a real Windows control in a window
// class named after its component class (TEdit, TButton, TMemo, TForm1), so that other programs
// that look windows up by class find them, and messages such as WM_GETTEXT or BM_CLICK sent from
// outside work as on the standard control.
//
// The window is created by CreateHandle, after the form description has been read, and
// destroyed with the object. Every message for it from WM_NCCREATE on goes to WndProc, whose
// default is the standard control's own procedure (see src/window_binding.h).
//
// Properties are accessor pairs, Left() and SetLeft(): a value set before the window exists is
// kept for its creation, one set afterwards goes to the window as well.
#pragma once

#include <windows.h>

#include <string>

#include "win32/unique_handle.h"
#include "vcl/classes.h"

namespace vcl {

class TWinControl : public TComponent {
public:
    explicit TWinControl(TComponent* owner) : TComponent(owner) {}
    ~TWinControl() override;

    std::string ClassName() const override { return "TWinControl"; }

    // Position and outer size in pixels: in the parent's client area, or on the screen for a form.
    // Setting one moves or sizes the window when it exists.
    int Left() const { return left_; }
    void SetLeft(int left);
    int Top() const { return top_; }
    void SetTop(int top);
    int Width() const { return width_; }
    void SetWidth(int width);
    int Height() const { return height_; }
    void SetHeight(int height);
    // Place in the Tab key's round of the parent's controls, lowest first; TabStop false leaves
    // the control out of the round. The form reads both at each Tab.
    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int tabOrder) { tabOrder_ = tabOrder; }
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool tabStop) { tabStop_ = tabStop; }

    TWinControl* Parent() const { return parent_; }
    void SetParent(TWinControl* parent) { parent_ = parent; }

    HWND Handle() const { return handle_.get(); }
    bool HandleAllocated() const { return static_cast<bool>(handle_); }
    void CreateHandle();

    // The object behind a window of this library, or null.
    static TWinControl* FromHandle(HWND window);

    bool SetProperty(std::string_view name, const PropertyReader& value) override;
    void Loaded() override;

    // Focus arrives through the Tab key.
    virtual void TabEnter() {}

    // A key that the form hands on to the control with the focus (Return) instead of letting
    // the control's window have it; returns whether the control acted on it.
    virtual bool DialogKey(WORD key);

    // A WM_COMMAND notification that the parent received from this control.
    virtual void CommandNotification(WORD code);

    // The form's font, which every control shows; null before the form has a window.
    virtual HFONT FontHandle() const;

protected:
    struct CreateParams {
        std::string windowClass;    // the class to register and create ("TEdit")
        const char* standardClass;  // the Windows class it behaves as ("EDIT"), or null for a
                                    // window of its own (a form)
        std::string caption;
        DWORD style = 0;
        DWORD exStyle = 0;
        HICON icon = nullptr;  // for a window of its own
        HWND owner = nullptr;  // for a window of its own: the window that owns it
    };
    virtual void FillCreateParams(CreateParams& params) const = 0;
    virtual void HandleCreated() {}

    virtual LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT DefaultHandler(UINT message, WPARAM wParam, LPARAM lParam);

private:
    friend LRESULT CALLBACK RouteMessage(HWND, UINT, WPARAM, LPARAM);
    void DestroyHandle();
    void UpdateBounds();

    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    int tabOrder_ = -1;
    bool tabStop_ = true;
    TWinControl* parent_ = nullptr;
    // Destroyed with the object; released on WM_NCDESTROY when the window goes first (with its
    // parent, say).
    win32::UniqueWindow handle_;
    WNDPROC defaultProc_ = nullptr;  // the standard control's procedure, or DefWindowProcA
};

// The text a window holds (WM_GETTEXT), empty for none.
std::string WindowText(HWND window);

// Shows an exception that escaped an event handler and lets the message loop go on
// (TApplication does that); a window procedure must not let it through.
void HandleEventException();

}  // namespace vcl
