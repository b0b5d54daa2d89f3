// TApplication and its one object, Application: creates the forms, runs the message loop,
// and shows exceptions. Its title, shown on message boxes, is the program file's name without
// its extension.
#pragma once

#include <exception>
#include <string>

#include "vcl/classes.h"
#include "vcl/exception.h"
#include "vcl/forms.h"

namespace vcl {

class TApplication : public TComponent {
public:
    TApplication() : TComponent(nullptr) {}
    std::string ClassName() const override { return "TApplication"; }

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

    // Shows the main form and runs the message loop until the main form is closed; then
    // destroys the forms.
    void Run();
    void Terminate();

    TForm* MainForm() const { return mainForm_; }
    const std::string& Title();

    // A modal box with the exception's message and the application's title.
    void ShowException(const std::exception& error);
    // For an exception caught while a message was handled: shows it, and the loop goes on.
    void HandleException(std::exception_ptr error);

    // The window that a message box belongs to: the active form, else the main form.
    HWND DialogOwner() const;

private:
    bool IsTabKey(const MSG& message) const;

    TForm* mainForm_ = nullptr;
    std::string title_;
};

extern TApplication* const Application;

}  // namespace vcl
