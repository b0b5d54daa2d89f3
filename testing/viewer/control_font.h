// The font a control of the viewer shows, read inside the viewer by font_probe.dll (see there).
#pragma once

#include <optional>

#include <windows.h>

#include "viewer/driver/viewer.h"

namespace viewer_testing {

struct ControlFont {
    bool set = false;  // false: the control has no font of its own and shows the system font
    LOGFONTA font{};
};

// Nothing when the probe cannot be installed or does not answer.
std::optional<ControlFont> ReadControlFont(const viewer_driver::Viewer& viewer, HWND control);

}  // namespace viewer_testing
