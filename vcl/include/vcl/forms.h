// TForm: a top-level window built from its form description.
//
// A form class publishes, in a TFormClass, its name and the fields and handlers that its
// description may name. Constructing the form reads the description (the RT_RCDATA resource
// named after the class in capitals, "TFORM1"), creates the components it lists in that order,
// sets their properties by name, binds each event to the handler of the stored name, and creates
// the windows. TApplication::CreateForm then binds the component fields by name.
//
// A description that cannot be read, or that names a class, property or handler the library or
// the form does not have, raises EReadError (EClassNotFound for a class) saying what and where;
// the partly built form is taken down again.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "win32/unique_handle.h"
#include "vcl/controls.h"
#include "vcl/graphics.h"

namespace vcl {

class TForm;

// A component field of a form class, bound to the component of the same name.
struct PublishedField {
    std::string name;
    // Stores the component in the field; false when it is not of the field's class.
    std::function<bool(TForm& form, TComponent* component)> bind;
};

// An event handler of a form class, found by the name the description stores.
struct PublishedHandler {
    std::string name;
    std::function<TNotifyEvent(TForm& form)> bindTo;
};

struct TFormClass {
    std::string name;  // "TForm1": the window class, and the resource name in capitals
    std::vector<PublishedField> fields;
    std::vector<PublishedHandler> handlers;
};

template <class Form, class Component>
PublishedField Field(std::string name, Component* Form::*member) {
    return {std::move(name), [member](TForm& form, TComponent* component) {
                auto* typed = dynamic_cast<Component*>(component);
                if (typed == nullptr) return false;
                static_cast<Form&>(form).*member = typed;
                return true;
            }};
}

template <class Form>
PublishedHandler Handler(std::string name, void (Form::*method)(TObject* Sender)) {
    return {std::move(name), [method](TForm& form) -> TNotifyEvent {
                TForm* target = &form;
                // The cast happens when the event fires, when the form is fully constructed.
                return [target, method](TObject* sender) {
                    (static_cast<Form*>(target)->*method)(sender);
                };
            }};
}

class TForm : public TWinControl, private HandlerResolver {
public:
    ~TForm() override;

    std::string ClassName() const override { return class_.name; }

    // The title; set once the window exists, it shows there at once.
    std::string Caption() const;
    void SetCaption(const std::string& caption);
    // The background, painted with the next erase.
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    // The font of the form and its controls, made when the form's window is created.
    TFont& Font() { return font_; }
    const TFont& Font() const { return font_; }
    // The screen resolution and text height the description was made for.
    int PixelsPerInch() const { return pixelsPerInch_; }
    void SetPixelsPerInch(int pixelsPerInch) { pixelsPerInch_ = pixelsPerInch; }
    int TextHeight() const { return textHeight_; }
    void SetTextHeight(int textHeight) { textHeight_ = textHeight; }
    bool OldCreateOrder() const { return oldCreateOrder_; }
    void SetOldCreateOrder(bool oldCreateOrder) { oldCreateOrder_ = oldCreateOrder; }

    void Show();
    // Ends the application when this is its main form, else hides the form.
    void Close();

    // Moves the focus from `from` to the next (or previous) control in TabOrder, round the end.
    void SelectNext(HWND from, bool forward);

    // A key pressed on `focus`, one of the form's controls, that the form acts on instead of
    // the control's window: Tab and Shift+Tab move round the controls; Return goes to the
    // focused control (a push button presses itself), and the form has no default button to
    // take it otherwise. Returns whether the key was used; an unused key goes to the control.
    bool HandleDialogKey(HWND focus, WORD key);

    // Binds the published component fields to the components of the same names. A field whose
    // component is of another class raises EReadError.
    void BindFields();

    bool SetProperty(std::string_view name, const PropertyReader& value) override;
    HFONT FontHandle() const override;

protected:
    // Builds the form from the description resource of its class.
    TForm(TComponent* owner, const TFormClass& formClass);
    // Builds the form from a given binary description.
    TForm(TComponent* owner, const TFormClass& formClass,
          std::span<const std::uint8_t> description);

    void FillCreateParams(CreateParams& params) const override;
    void HandleCreated() override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Load(std::span<const std::uint8_t> description);
    void LoadComponents(const FormObject& root);
    TNotifyEvent ResolveHandler(const std::string& handlerName, const std::string& where) override;
    std::vector<TWinControl*> TabOrderControls() const;
    void FocusFirstOr(HWND remembered);
    bool HasFocusInside() const;

    const TFormClass& class_;
    std::string caption_;  // until the window exists
    TColor color_ = clBtnFace;
    TFont font_;
    int pixelsPerInch_ = 96;
    int textHeight_ = 13;
    bool oldCreateOrder_ = false;
    win32::UniqueGdiObject<HFONT> fontHandle_;
    HWND lastFocus_ = nullptr;  // restored when the form is activated again
};

}  // namespace vcl
