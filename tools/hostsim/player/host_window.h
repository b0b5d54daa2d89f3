// The host's window: a top-level window whose client area holds the plug-in's drawing rectangle,
// framed by a margin that the host paints itself, with a line of text below it that names the
// frame. The plug-in paints its rectangle directly; when the window needs painting the host paints
// only the margin, and a Repaint event asks the player to have the plug-in repaint ("vupd"),
// in its turn after the events before it (a new size comes before the repaint it causes).
//
// What the user does to the window (a new size, minimising and restoring it, the keys, the
// menu of its right click, closing it) is kept as events in the order it happened, for the player
// to turn into messages. A key that the player does not use (PlayerKeys below) and a click of the
// left or middle button are kept as they came, to be passed on to the plug-in.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host_event_record.h"
#include "plugin/host_interface.h"
#include "result/result.h"
#include "win32/unique_handle.h"

namespace hostsim {

constexpr int HostClientWidth = 240;  // the client area as the window opens
constexpr int HostClientHeight = 150;
constexpr COLORREF HostMarginColour = RGB(48, 52, 60);
constexpr COLORREF HostLabelColour = RGB(220, 220, 220);

enum class WindowEventKind {
    Resized,         // the client area has a new size (not by minimising)
    Minimised,       // the window went to the taskbar
    Restored,        // it came back from there
    PauseKey,        // Space
    NextKey,         // N or the Right key
    Close,           // the close box, Alt+F4 or Esc
    Repaint,         // the system asked for the client area to be painted again
    SeekBack,        // Ctrl+Left: 5 s back
    SeekForward,     // Ctrl+Right: 5 s on
    PreviousKey,     // P
    LoopKey,         // L: loop the song, or no longer
    MarkA,           // A: where a passage to loop begins
    MarkB,           // B: where it ends, and the loop begins
    VolumeUp,        // the Up key
    VolumeDown,      // the Down key
    MuteKey,         // M
    FullScreenKey,   // F11 or Alt+Return
    HelpKey,         // F1
    SettingsChosen,  // the menu's "Visualizer settings..."
    SwitchChosen,    // the menu's "Visualizer on", checked or not
    Forwarded,       // a key the player does not use, or a click: `event` holds it
};

struct WindowEvent {
    WindowEventKind kind;
    int width = 0;  // the new client area, with Resized
    int height = 0;
    HostEventRecord event{};  // with Forwarded
};

// A key of the player's, its virtual-key code with or without Ctrl held.
struct PlayerKey {
    UINT key;
    bool control;
    WindowEventKind kind;
    const char* name;  // as the line of the keys writes it
};

// The keys the player uses in its window (Alt+Return besides, a system key): every other key is
// the plug-in's.
std::span<const PlayerKey> PlayerKeys();
// The player's control for `key` with Ctrl held or not, or none when the key is the plug-in's.
std::optional<WindowEventKind> PlayerKeyFor(UINT key, bool control);
// The line that F1 prints: every key of the player and what it does.
const char* KeysLine();

class HostWindow {
public:
    HostWindow() = default;
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // Creates and shows the window with a client area of `width` x `height`, or says in one line
    // why the system would not. A window that is not `resizable` keeps its first size, as
    // pictures of a playback need.
    result::Result<void> Create(const std::string& title, bool resizable = false,
                                int width = HostClientWidth, int height = HostClientHeight);
    HWND Handle() const { return window_.get(); }

    // The plug-in's drawing rectangle in client coordinates: the client area less the margin.
    HostRect TargetRect() const;
    int ClientWidth() const { return clientWidth_; }
    int ClientHeight() const { return clientHeight_; }
    bool Minimised() const { return minimised_; }
    bool FullScreen() const { return fullScreen_; }

    // Handles every message that waits; true while the window is open.
    bool Pump();
    // Pumps until `deadline` (QueryPerformanceCounter ticks) has passed.
    void PumpUntil(LONGLONG deadline);
    // Pumps for at most `milliseconds`, returning as soon as an event is waiting.
    void PumpFor(DWORD milliseconds);

    // What happened to the window since the last call, oldest first.
    std::vector<WindowEvent> TakeEvents();

    void SetLabel(const std::string& text);
    void SetTitle(const std::string& text);
    // Gives the client area this size, as a user dragging the frame would.
    void SetClientSize(int width, int height);
    void Minimise();
    void Restore();
    // Fills the screen with the client area, or gives it back its place and size; a window that
    // is not resizable keeps its size.
    void ToggleFullScreen();
    // Presses `key` (a virtual-key code) in the window and lets it go, as the keyboard would.
    void PressKey(UINT key);
    // Clicks the left button at (x, y) of the client area.
    void Click(int x, int y);
    // Whether the plug-in's visualizer is on, for the menu; while off, the host paints its
    // rectangle over as margin.
    void SetVisualizerOn(bool on);

    // Called every few milliseconds while the system holds the thread in its own loop, as it does
    // while the user drags the window or its frame, so that the playback goes on meanwhile.
    std::function<void()> onHeld;

private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    void PaintMargin(HDC dc) const;
    void DrawLabel(HDC dc) const;
    void Sized(WPARAM kind, int width, int height);
    void Key(UINT message, WPARAM key, LPARAM flags);
    void Forward(UINT message, WPARAM wParam, LPARAM lParam);
    void ShowMenu(LPARAM at);
    DWORD Style() const;

    win32::UniqueWindow window_;  // released, not destroyed, once the window has gone
    std::string label_;
    std::string title_;
    std::vector<WindowEvent> events_;
    int clientWidth_ = HostClientWidth;
    int clientHeight_ = HostClientHeight;
    bool resizable_ = false;
    bool minimised_ = false;
    bool closed_ = false;
    bool fullScreen_ = false;
    bool visualizerOn_ = true;
    WINDOWPLACEMENT placement_{};  // where the window was before it filled the screen
};

LONGLONG PerformanceNow();
LONGLONG PerformanceFrequency();

}  // namespace hostsim
