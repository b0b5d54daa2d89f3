// The host's window: a fixed-size top-level window whose client area holds the plug-in's drawing
// rectangle, framed by a margin that the host paints itself, with a line of text below it that
// names the frame. The plug-in paints its rectangle directly; when the window needs painting the
// host paints only the margin and asks the plug-in to repaint through `onRepaint` ("vupd").
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "host_interface.h"
#include "result.h"
#include "unique_handle.h"

namespace hostsim {

constexpr int HostClientWidth = 240;
constexpr int HostClientHeight = 150;
constexpr COLORREF HostMarginColour = RGB(48, 52, 60);
constexpr COLORREF HostLabelColour = RGB(220, 220, 220);

class HostWindow {
public:
    HostWindow() = default;
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // Creates and shows the window, or says in one line why the system would not.
    result::Result<void> Create(const std::string& title);
    HWND Handle() const { return window_.get(); }

    // The plug-in's drawing rectangle in client coordinates: the client area less the margin.
    HostRect TargetRect() const;

    // Handles every message that waits; true while the window is open.
    bool Pump();
    // Pumps until `deadline` (QueryPerformanceCounter ticks) has passed.
    void PumpUntil(LONGLONG deadline);

    void SetLabel(const std::string& text);

    std::function<void()> onRepaint;

private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    void PaintMargin(HDC dc) const;
    void DrawLabel(HDC dc) const;

    win32::UniqueWindow window_;  // released, not destroyed, once the window has gone
    std::string label_;
    bool closed_ = false;
};

LONGLONG PerformanceNow();
LONGLONG PerformanceFrequency();

}  // namespace hostsim
