// ShowMessage: a modal box with the application's title, the text and one OK button.
#pragma once

#include <string>

namespace vcl {

void ShowMessage(const std::string& text);

}  // namespace vcl
