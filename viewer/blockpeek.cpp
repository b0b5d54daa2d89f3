// blockpeek: a viewer of the shared block "VELDRIXJUKORA". One form; a press of its button
// appends the block's texts and numbers to the memo.
#include <windows.h>

#include "Unit1.h"
#include "vcl/application.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    try {
        vcl::Application->Initialize();
        vcl::Application->CreateForm(&Form1);
        vcl::Application->Run();
    } catch (const vcl::Exception& exception) {
        vcl::Application->ShowException(exception);
    }
    return 0;
}
