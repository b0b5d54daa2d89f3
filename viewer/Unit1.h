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
// The shared block as the presses of Button1 leave it, both null until the first. mappingHandle:
// the latest press's open, null when it failed. mappedView: the latest press's view, null when
// its map failed; a press whose open fails leaves the view of the press before in place.
extern HANDLE mappingHandle;
extern InfoBlock* mappedView;
