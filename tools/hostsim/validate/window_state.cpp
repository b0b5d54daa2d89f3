/*
 * Takes snapshots of a window, tells in words how two of them differ, and undoes the difference.
 * ReadWindowState fills only the groups of fields that its mask asks for, and the other two
 * functions compare a group only when both snapshots have it. The caller reads the window before
 * and after whatever may touch it and passes the two in that order. The changes have to be
 * described before they are undone, because the description asks new child windows for their class
 * and text, and PutBack destroys them.
 */
#include "window_state.h"

#include <algorithm>

#include "text_format/text_format.h"
#include "win32/utf8.h"

namespace hostsim {

using text_format::Hex;
using text_format::Quoted;

namespace {

// An entry must hold a single bit: StyleBitsChanged tests it with a plain AND, so a value of two
// bits, such as WS_CAPTION, would count as set when only one of them is. WS_VISIBLE needs no entry
// because snapshots keep it apart from the style.
struct StyleBit {
    DWORD bit;
    const char* name;
};

// clang-format off
const StyleBit styleBits[] = {
    {WS_POPUP, "WS_POPUP"},           {WS_CHILD, "WS_CHILD"},       {WS_MINIMIZE, "WS_MINIMIZE"},
    {WS_DISABLED, "WS_DISABLED"},     {WS_CLIPSIBLINGS, "WS_CLIPSIBLINGS"},
    {WS_CLIPCHILDREN, "WS_CLIPCHILDREN"}, {WS_MAXIMIZE, "WS_MAXIMIZE"}, {WS_BORDER, "WS_BORDER"},
    {WS_DLGFRAME, "WS_DLGFRAME"},     {WS_VSCROLL, "WS_VSCROLL"},   {WS_HSCROLL, "WS_HSCROLL"},
    {WS_SYSMENU, "WS_SYSMENU"},       {WS_THICKFRAME, "WS_THICKFRAME"},
    {WS_MINIMIZEBOX, "WS_MINIMIZEBOX"}, {WS_MAXIMIZEBOX, "WS_MAXIMIZEBOX"},
};
// The same bit means different things in the two styles, hence a second table: 0x00080000 is
// WS_SYSMENU in the ordinary style and WS_EX_LAYERED here.
const StyleBit exStyleBits[] = {
    {WS_EX_DLGMODALFRAME, "WS_EX_DLGMODALFRAME"}, {WS_EX_NOPARENTNOTIFY, "WS_EX_NOPARENTNOTIFY"},
    {WS_EX_TOPMOST, "WS_EX_TOPMOST"},             {WS_EX_ACCEPTFILES, "WS_EX_ACCEPTFILES"},
    {WS_EX_TRANSPARENT, "WS_EX_TRANSPARENT"},     {WS_EX_MDICHILD, "WS_EX_MDICHILD"},
    {WS_EX_TOOLWINDOW, "WS_EX_TOOLWINDOW"},       {WS_EX_WINDOWEDGE, "WS_EX_WINDOWEDGE"},
    {WS_EX_CLIENTEDGE, "WS_EX_CLIENTEDGE"},       {WS_EX_CONTEXTHELP, "WS_EX_CONTEXTHELP"},
    {WS_EX_RIGHT, "WS_EX_RIGHT"},                 {WS_EX_RTLREADING, "WS_EX_RTLREADING"},
    {WS_EX_LEFTSCROLLBAR, "WS_EX_LEFTSCROLLBAR"}, {WS_EX_CONTROLPARENT, "WS_EX_CONTROLPARENT"},
    {WS_EX_STATICEDGE, "WS_EX_STATICEDGE"},       {WS_EX_APPWINDOW, "WS_EX_APPWINDOW"},
    {WS_EX_LAYERED, "WS_EX_LAYERED"},             {WS_EX_NOINHERITLAYOUT, "WS_EX_NOINHERITLAYOUT"},
    {WS_EX_LAYOUTRTL, "WS_EX_LAYOUTRTL"},         {WS_EX_COMPOSITED, "WS_EX_COMPOSITED"},
    {WS_EX_NOACTIVATE, "WS_EX_NOACTIVATE"},
};
// clang-format on

std::string Handle(const void* handle) {
    // Window handles have only 32 significant bits, in a 64-bit process too, so the narrowing
    // loses nothing.
    return Hex(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)));
}

// "Static", as the class is registered.
std::string ClassOf(HWND window) {
    wchar_t name[128] = {};
    GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return win32::Utf8(name);
}

// Cuts before quoting, so that the dots stand outside the quotes and cannot be taken for part of
// the text. A text of exactly 60 units is shown whole; one of 61 shows 60 and the dots.
std::string TextOf(const std::wstring& text) {
    constexpr size_t Longest = 60;
    const std::string utf8 = win32::Utf8(text.substr(0, Longest));
    return Quoted(utf8) + (text.size() > Longest ? "..." : "");
}

// Position, then size: the edges 10, 20, 110, 70 give "10,20 100x50".
std::string Place(const RECT& place) {
    return std::to_string(place.left) + "," + std::to_string(place.top) + " " +
           std::to_string(place.right - place.left) + "x" +
           std::to_string(place.bottom - place.top);
}

bool SamePlace(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// `list` is the address of the caller's vector, which outlives the calls because EnumChildWindows
// returns only when it has finished. Returning FALSE would stop it early.
BOOL CALLBACK AddChild(HWND child, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
    return TRUE;
}

bool Contains(const std::vector<HWND>& windows, HWND window) {
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

}  // namespace

std::string WindowNamed(HWND window) {
    wchar_t text[128] = {};
    // InternalGetWindowText reads the text the system keeps and sends no WM_GETTEXT, so the
    // window's procedure, which may be a replaced one, is not run.
    InternalGetWindowText(window, text, static_cast<int>(std::size(text)));
    std::string named = "class " + Quoted(ClassOf(window));
    if (text[0] != L'\0') named += ", text " + TextOf(text);
    return named;
}

// The mask is stored with the values, so that a later comparison can tell a group that was read
// from one still at its defaults.
WindowState ReadWindowState(HWND window, unsigned parts) {
    WindowState state;
    state.window = window;
    state.parts = parts;
    if (parts & WindowFields) {
        state.procedure = GetWindowLongPtrW(window, GWLP_WNDPROC);
        state.procedureA = GetWindowLongPtrA(window, GWLP_WNDPROC);
        const LONG style = GetWindowLongW(window, GWL_STYLE);
        // Visibility has a field of its own; left in the style, showing or hiding the window would
        // be reported twice.
        state.style = style & ~WS_VISIBLE;
        state.visible = (style & WS_VISIBLE) != 0;
        state.exStyle = GetWindowLongW(window, GWL_EXSTYLE);
        state.userData = GetWindowLongPtrW(window, GWLP_USERDATA);
        wchar_t text[256] = {};
        InternalGetWindowText(window, text, static_cast<int>(std::size(text)));
        state.text = text;
        state.background = GetClassLongPtrW(window, GCLP_HBRBACKGROUND);
        // For a top-level window GA_PARENT gives the desktop window, where GetParent could give
        // the owner or null. The comparisons with GetDesktopWindow() here and below rest on that.
        state.parent = GetAncestor(window, GA_PARENT);
        GetWindowRect(window, &state.place);
        // GetWindowRect answers in screen coordinates, but SetWindowPos, which PutBack uses, takes
        // a child's place relative to its parent's client area. A child at 110,220 on the screen,
        // in a parent whose client area starts at 100,200, is kept as 10,20. A move of the parent
        // alone is thus no change of place.
        if (state.parent != GetDesktopWindow())
            MapWindowPoints(HWND_DESKTOP, state.parent, reinterpret_cast<POINT*>(&state.place), 2);
    }
    // The enumeration goes down through the levels, so windows inside child windows are in the
    // list too.
    if (parts & WindowChildren)
        EnumChildWindows(window, AddChild, reinterpret_cast<LPARAM>(&state.children));
    // Without a rectangle to fill the call only tells whether an update is pending, and FALSE
    // keeps it from having the background erased, so reading does not disturb the window.
    if (parts & WindowInvalid) state.invalid = GetUpdateRect(window, nullptr, FALSE) != FALSE;
    return state;
}

// Goes through the whole table, changed bits or not, so that `named` ends up holding each bit the
// table knows. Equal styles leave the three parts out.
std::string StyleBitsChanged(LONG before, LONG after, bool extended) {
    std::vector<std::string> added;
    std::vector<std::string> removed;
    const auto was = static_cast<DWORD>(before);
    const auto is = static_cast<DWORD>(after);
    DWORD named = 0;
    const auto note = [&](const StyleBit& bit) {
        named |= bit.bit;
        if ((is & bit.bit) && !(was & bit.bit)) added.push_back(bit.name);
        if (!(is & bit.bit) && (was & bit.bit)) removed.push_back(bit.name);
    };
    if (extended)
        for (const StyleBit& bit : exStyleBits) note(bit);
    else
        for (const StyleBit& bit : styleBits) note(bit);
    std::vector<std::string> parts;
    if (!added.empty()) parts.push_back(text_format::Joined(added) + " added");
    if (!removed.empty()) parts.push_back(text_format::Joined(removed) + " removed");
    // Bits without a name, such as the low ones that each window class defines for itself, are
    // told as a number. From 0x40000000 to 0x40200004 the changed bits are 0x00200004; WS_VSCROLL
    // accounts for 0x00200000, and 0x4 is left.
    const DWORD others = (was ^ is) & ~named;
    if (others != 0) parts.push_back("bits " + Hex(others) + " changed");
    return text_format::Joined(parts);
}

// Reports at most one change of each kind, in the order of the tests below, whatever order they
// happened in.
std::vector<WindowChange> WindowChanges(const WindowState& before, const WindowState& after,
                                        const std::function<std::string(uintptr_t)>& locate) {
    std::vector<WindowChange> changes;
    const auto add = [&](WindowChange::Kind kind, std::string what) {
        changes.push_back({kind, std::move(what)});
    };
    const unsigned parts = before.parts & after.parts;
    if ((parts & WindowFields) && after.procedure != before.procedure) {
        // A procedure set through the ANSI functions reads as a handle of the system's through
        // the Unicode ones: the plug-in's own address is the ANSI reading.
        std::string with = locate(static_cast<uintptr_t>(after.procedure));
        const std::string ansi = locate(static_cast<uintptr_t>(after.procedureA));
        // A '+' in the answer of `locate` is taken as the sign that it could place the address.
        // The ANSI reading wins only when it alone has one; otherwise the Unicode reading stays.
        if (ansi.find('+') != std::string::npos && with.find('+') == std::string::npos) with = ansi;
        add(WindowChange::Procedure, "replaced the window's procedure (with " + with + ")");
    }
    if ((parts & WindowFields) && after.style != before.style)
        add(WindowChange::Style, "changed the window's style from " +
                                     Hex(static_cast<uint32_t>(before.style)) + " to " +
                                     Hex(static_cast<uint32_t>(after.style)) + " (" +
                                     StyleBitsChanged(before.style, after.style, false) + ")");
    if ((parts & WindowFields) && after.exStyle != before.exStyle)
        add(WindowChange::ExStyle, "changed the window's extended style from " +
                                       Hex(static_cast<uint32_t>(before.exStyle)) + " to " +
                                       Hex(static_cast<uint32_t>(after.exStyle)) + " (" +
                                       StyleBitsChanged(before.exStyle, after.exStyle, true) + ")");
    if ((parts & WindowFields) && after.userData != before.userData)
        add(WindowChange::UserData, "set the window's user data to " +
                                        Hex(static_cast<uint32_t>(after.userData)) + " (it was " +
                                        Hex(static_cast<uint32_t>(before.userData)) + ")");
    if ((parts & WindowFields) && after.text != before.text)
        add(WindowChange::Text, "set the window's text to " + TextOf(after.text) + " (it was " +
                                    TextOf(before.text) + ")");
    // The brush belongs to the class, so a change made through this window reaches the other
    // windows of the class too.
    if ((parts & WindowFields) && after.background != before.background)
        add(WindowChange::ClassBackground,
            "changed the background brush of the window's class from " +
                (before.background ? Hex(static_cast<uint32_t>(before.background))
                                   : std::string("none")) +
                " to " +
                (after.background ? Hex(static_cast<uint32_t>(after.background))
                                  : std::string("none")));
    if ((parts & WindowFields) && after.parent != before.parent)
        add(WindowChange::Parent, after.parent == GetDesktopWindow()
                                      ? std::string("took the host's window out of its parent")
                                      : "moved the host's window into another window (" +
                                            Handle(after.parent) + ", " +
                                            WindowNamed(after.parent) + ")");
    if ((parts & WindowFields) && after.visible != before.visible)
        add(WindowChange::Visibility,
            after.visible ? "showed the host's window" : "hid the host's window");
    if ((parts & WindowFields) && !SamePlace(after.place, before.place))
        add(WindowChange::Place,
            "moved the host's window from " + Place(before.place) + " to " + Place(after.place));
    // Windows at any depth count: a new child with two windows inside it makes 3. When only the
    // later snapshot read the children, they would land here as well, which is why the mask is
    // tested before reporting.
    std::vector<HWND> made;
    for (HWND child : after.children)
        if (!Contains(before.children, child)) made.push_back(child);
    if ((parts & WindowChildren) && !made.empty())
        add(WindowChange::Children, (made.size() == 1 ? std::string("created a child window (")
                                                      : "created " + std::to_string(made.size()) +
                                                            " child windows (the first ") +
                                        WindowNamed(made.front()) + ") in the host's window");
    // A window that was already waiting for a repaint in the first snapshot shows nothing new, so
    // only the step from valid to invalid counts.
    if ((parts & WindowInvalid) && after.invalid && !before.invalid)
        add(WindowChange::Invalidated, "invalidated the host's window");
    return changes;
}

// The order matters. The procedure goes back first, so that the messages the later calls cause
// reach the old one. The parent comes before the place, which is relative to it, and visibility
// comes after both. It has to run on the window's own thread, since DestroyWindow refuses windows
// of another.
void PutBack(const WindowState& before, const WindowState& now) {
    const HWND window = before.window;
    const unsigned parts = before.parts & now.parts;
    if (parts & WindowFields) {
        if (now.procedure != before.procedure)
            SetWindowLongPtrW(window, GWLP_WNDPROC, before.procedure);
        bool frameChanged = false;
        if (now.style != before.style) {
            // The stored style lacks WS_VISIBLE, so writing it alone would clear the bit without
            // really hiding the window. The present bit is carried over, and ShowWindow settles
            // visibility at the end.
            const LONG visible = GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE;
            SetWindowLongW(window, GWL_STYLE, before.style | visible);
            frameChanged = true;
        }
        if (now.exStyle != before.exStyle) {
            SetWindowLongW(window, GWL_EXSTYLE, before.exStyle);
            // Writing the extended style does not move a window into or out of the topmost group;
            // SetWindowPos has to do that.
            if ((now.exStyle ^ before.exStyle) & WS_EX_TOPMOST)
                SetWindowPos(window,
                             (before.exStyle & WS_EX_TOPMOST) ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0,
                             0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            frameChanged = true;
        }
        // Windows keeps the frame it worked out earlier until SWP_FRAMECHANGED makes it calculate
        // the frame again. The other flags leave place, size, order and activation alone.
        if (frameChanged)
            SetWindowPos(
                window, nullptr, 0, 0, 0, 0,
                SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (now.userData != before.userData)
            SetWindowLongPtrW(window, GWLP_USERDATA, before.userData);
        if (now.text != before.text) SetWindowTextW(window, before.text.c_str());
        if (now.background != before.background)
            SetClassLongPtrW(window, GCLP_HBRBACKGROUND, static_cast<LONG_PTR>(before.background));
        // SetParent takes null for the desktop, which the snapshot holds as a window handle.
        if (now.parent != before.parent)
            SetParent(window, before.parent == GetDesktopWindow() ? nullptr : before.parent);
    }
    // Destroying a window destroys those inside it, so a later entry of the list may be gone by
    // its turn; IsWindow passes over it.
    if (parts & WindowChildren)
        for (HWND child : now.children)
            if (!Contains(before.children, child) && IsWindow(child)) DestroyWindow(child);
    if (parts & WindowFields) {
        // After a change of parent the place in `now` is relative to the wrong window, so it is
        // read again under the restored parent before it is compared.
        const WindowState placed =
            now.parent != before.parent ? ReadWindowState(window, WindowFields) : now;
        if (!SamePlace(placed.place, before.place))
            SetWindowPos(window, nullptr, before.place.left, before.place.top,
                         before.place.right - before.place.left,
                         before.place.bottom - before.place.top, SWP_NOZORDER | SWP_NOACTIVATE);
        // SW_SHOWNOACTIVATE brings the window back without making it the active one.
        if (now.visible != before.visible)
            ShowWindow(window, before.visible ? SW_SHOWNOACTIVATE : SW_HIDE);
    }
    // Putting a window back may leave it waiting for a repaint of what the host had painted.
    if (!before.invalid) ValidateRect(window, nullptr);
}

}  // namespace hostsim
