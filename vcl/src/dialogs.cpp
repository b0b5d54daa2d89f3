/*
 * Shows text in a message box owned by the active or main form.
 */
#include "vcl/dialogs.h"

#include "vcl/application.h"

namespace vcl {

void ShowMessage(const std::string& text) {
    MessageBoxA(Application->DialogOwner(), text.c_str(), Application->Title().c_str(), MB_OK);
}

}  // namespace vcl
