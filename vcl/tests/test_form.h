// A form class for the tests, built from a text form given by the test (converted to the
// binary stream on the way, as the build does for a program's form).
#pragma once

#include <memory>
#include <string_view>

#include "vcl/form_stream_writer.h"
#include "vcl/form_text_parser.h"
#include "vcl/forms.h"
#include "vcl/std_controls.h"
#include "vcl/timer.h"

class TTestForm : public vcl::TForm {
public:
    vcl::TEdit* Edit1 = nullptr;
    vcl::TButton* Button1 = nullptr;
    vcl::TMemo* Memo1 = nullptr;
    vcl::TTimer* Timer1 = nullptr;
    void Button1Click(vcl::TObject* Sender) {
        ++clicks;
        lastSender = Sender;
    }
    void Timer1Timer(vcl::TObject* Sender) {
        ++ticks;
        lastSender = Sender;
    }

    int clicks = 0;
    int ticks = 0;
    vcl::TObject* lastSender = nullptr;

    TTestForm(vcl::TComponent* owner, std::span<const std::uint8_t> description)
        : vcl::TForm(owner, Class, description) {}

    static inline const vcl::TFormClass Class{
        "TTestForm",
        {
            vcl::Field("Edit1", &TTestForm::Edit1),
            vcl::Field("Button1", &TTestForm::Button1),
            vcl::Field("Memo1", &TTestForm::Memo1),
            vcl::Field("Timer1", &TTestForm::Timer1),
        },
        {
            vcl::Handler("Button1Click", &TTestForm::Button1Click),
            vcl::Handler("Timer1Timer", &TTestForm::Timer1Timer),
        },
    };
};

// Builds the form from a binary description, and binds its fields as CreateForm does.
inline std::unique_ptr<TTestForm> FormFromStream(std::span<const std::uint8_t> stream) {
    auto form = std::make_unique<TTestForm>(nullptr, stream);
    form->BindFields();
    return form;
}

inline std::unique_ptr<TTestForm> FormFromText(std::string_view text) {
    return FormFromStream(vcl::WriteFormStream(vcl::ParseTextForm(text)));
}
