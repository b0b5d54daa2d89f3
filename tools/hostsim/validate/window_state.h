// What of a host's window a plug-in is to leave as it found it: the window's own fields (its
// procedure, its styles, its text and user data), its class's background, its parent, its place
// and whether it shows, the windows within it, and whether it waits to be repainted. Read in one go without a message to the window; two readings told apart
// as what was done to it ("replaced the window's procedure", "hid the host's window"); and put
// back as it was.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace hostsim {

// The parts of a reading: the window's own fields cost little to read; the windows within it
// and the region to repaint each ask the system a question of their own.
enum WindowParts : unsigned {
    WindowFields = 1,  // procedure, styles, user data, text, background, parent, visible, place
    WindowChildren = 2,
    WindowInvalid = 4,
    AllWindowParts = 7,
};

struct WindowState {
    HWND window = nullptr;
    unsigned parts = 0;          // WindowParts read
    LONG_PTR procedure = 0;      // GWLP_WNDPROC, as a Unicode window's
    LONG_PTR procedureA = 0;     // the same read as an ANSI window's: an ANSI procedure itself
    LONG style = 0;              // GWL_STYLE but WS_VISIBLE, which is `visible`
    LONG exStyle = 0;            // GWL_EXSTYLE
    LONG_PTR userData = 0;       // GWLP_USERDATA
    std::wstring text;           // as the window keeps it, not as its procedure answers
    ULONG_PTR background = 0;    // GCLP_HBRBACKGROUND of its class
    HWND parent = nullptr;       // GA_PARENT: the desktop window for a top-level one
    bool visible = false;        // WS_VISIBLE
    RECT place{};                // in its parent's client coordinates
    std::vector<HWND> children;  // every window within it, in the order EnumChildWindows gives
    bool invalid = false;        // it has a region waiting to be repainted
};

WindowState ReadWindowState(HWND window, unsigned parts = AllWindowParts);

// One difference between two readings of a window, as what was done to it.
struct WindowChange {
    enum Kind {
        Procedure,
        Style,
        ExStyle,
        UserData,
        Text,
        ClassBackground,
        Parent,
        Visibility,
        Place,
        Children,
        Invalidated,
    };
    Kind kind;
    std::string what;  // "replaced the window's procedure (with faulty.dll+0x1230)"
};

// What differs in `after` from `before` in the parts both read, in the order of Kind; `locate`
// names an address ("faulty.dll+0x1230", or the bare address outside the plug-in).
std::vector<WindowChange> WindowChanges(const WindowState& before, const WindowState& after,
                                        const std::function<std::string(uintptr_t)>& locate);

// Puts back what differs in `now` from `before`, in the parts both read: the procedure first, so that what the rest
// sends goes to the host's own; windows made within it are destroyed, a region waiting to be
// repainted is validated.
void PutBack(const WindowState& before, const WindowState& now);

// The names of the bits that differ between two styles, "WS_CLIPCHILDREN added, WS_BORDER
// removed"; `extended` picks the WS_EX_ names.
std::string StyleBitsChanged(LONG before, LONG after, bool extended);

// "class \"Static\", text \"level\"": a window as its class and text name it.
std::string WindowNamed(HWND window);

}  // namespace hostsim
