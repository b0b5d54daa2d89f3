// TApplication and its one object, Application: creates the forms, runs the message loop,
// and shows exceptions. Its title, shown on message boxes, is the program file's name without
// its extension. The loop gives Tab and Return to the form of the control with the focus
// (TForm::HandleDialogKey) before the control's window sees them.
//
// The application has a window of its own, of class "TApplication": a top-level window of no
// size that stands for the program in the task bar under the title, and owns every form. An
// owned window gets no task bar button, so the program has one button whatever its forms.
// Minimising the main form minimises the application window and hides the forms; restoring it
// shows them again; when the application window is activated (from the task bar, say) it passes
// the activation on to the main form, or to the box that the main form waits for.
#pragma once

#include <windows.h>

#include <exception>
#include <string>

#include "win32/unique_handle.h"
#include "vcl/classes.h"
#include "vcl/exception.h"
#include "vcl/forms.h"

namespace vcl {

class TApplication : public TComponent {
public:
    TApplication() : TComponent(nullptr) {}
    // Destroys the forms, then the application window.
    ~TApplication() override;
    std::string ClassName() const override { return "TApplication"; }

    // Creates the application window (hidden until Run shows it).
    void Initialize();

    // Creates a form owned by the application, binds its component fields and stores it in
    // *reference. The first form created is the main form.
    template <class FormClass>
    void CreateForm(FormClass** reference) {
        auto* form = new FormClass(this);
        try {
            form->BindFields();
        } catch (...) {
            delete form;
            throw;
        }
        *reference = form;
        if (mainForm_ == nullptr) mainForm_ = form;
    }

    // Shows the application window and the main form, and runs the message loop until the
    // main form is closed; then destroys the forms and the application window.
    void Run();
    void Terminate();

    TForm* MainForm() const { return mainForm_; }
    const std::string& Title();

    // The application window, created on first use: every form is owned by it.
    HWND Handle();
    bool HandleAllocated() const { return static_cast<bool>(handle_); }

    // Minimises the application window, which hides the forms; Restore shows them again and
    // activates the main form.
    void Minimize();
    void Restore();

    // A modal box with the exception's message and the application's title.
    void ShowException(const std::exception& error);
    // For an exception caught while a message was handled: shows it, and the loop goes on.
    void HandleException(std::exception_ptr error);

    // The window that a message box belongs to: the active form, else the main form.
    HWND DialogOwner() const;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateHandle();
    void DestroyHandle();
    void ActivateMainForm();

    void HandleMessage(MSG& message);
    bool IsDialogKey(const MSG& message) const;

    TForm* mainForm_ = nullptr;
    std::string title_;
    // Released on WM_NCDESTROY, when the window goes before the object.
    win32::UniqueWindow handle_;
};

extern TApplication* const Application;

}  // namespace vcl
