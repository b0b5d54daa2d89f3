// The viewer's one form. Its layout lives in Unit1.dfm; the fields and handlers below are
// bound to it by name when the form is created.
#pragma once

#include <windows.h>

#include "info_block.h"
#include "vcl/forms.h"
#include "vcl/std_controls.h"
#include "vcl/timer.h"

class TForm1 : public vcl::TForm {
public:  // bound by name from the form description
    vcl::TEdit* Edit1 = nullptr;
    vcl::TButton* Button1 = nullptr;
    vcl::TEdit* Edit2 = nullptr;
    vcl::TEdit* Edit3 = nullptr;
    vcl::TTimer* Timer1 = nullptr;
    vcl::TMemo* Memo1 = nullptr;
    void Button1Click(vcl::TObject* Sender);
    void Timer1Timer(vcl::TObject* Sender);

public:
    explicit TForm1(vcl::TComponent* Owner);

    // The class's name, fields and handlers as the form description may name them.
    static const vcl::TFormClass Class;
};

extern TForm1* Form1;
// The shared block opened and mapped by the latest press of Button1; null until then, and after
// a press that could not open or map it.
extern HANDLE mappingHandle;
extern InfoBlock* mappedView;
