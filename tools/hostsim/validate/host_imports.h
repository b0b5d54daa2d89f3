// The plug-in's calls that reach into the host's window, thread and queue, seen through its own
// import address table (plugin_probe's PatchImport): the functions that change a window (its
// fields, class, parent, place, visibility, capture, region to repaint, or a child made in it),
// the timers it sets and kills, the hooks it installs and removes, the messages it posts, and how
// often it entered and left a COM apartment on the host's thread.
// Each call is passed on to the system's function as it came; what it did is kept with the
// message during which it came. Calls through addresses found otherwise (GetProcAddress) are not
// seen: the readings of window_state.h and process_state.h see what they did all the same, only
// later and without the function's name.
//
// One HostImports at a time. Its replacement functions stay valid after it goes (they pass the
// call on and note nothing), so a patch that another watch laid over one of them keeps working.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/host_interface.h"
#include "progress_block.h"

namespace hostsim {

// Where the host was when the plug-in made a call: inside one of its messages, or between them
// (the host's message loop, or a thread of the plug-in's).
struct CallPoint {
    bool inside = false;
    MessageTarget target = MessageTarget::None;
    FourCharCode code = 0;
};

struct WindowCalled {
    const char* function;
    HWND window;  // the window it was called on (the parent, for a window it made)
};

struct TimerSet {
    const char* function;
    HWND window;
    UINT_PTR id;
    UINT elapse;  // milliseconds
    uintptr_t procedure;
    CallPoint when;
};

struct HookSet {
    const char* function;
    HHOOK hook;
    int type;      // WH_GETMESSAGE and kin
    DWORD thread;  // 0: every thread's
    uintptr_t procedure;
    CallPoint when;
};

struct MessagePosted {
    const char* function;
    HWND window;   // null for a message to a thread
    DWORD thread;  // the thread it went to, for a message to a thread
    UINT message;
    WPARAM wParam;
    CallPoint when;
};

// How many more times the plug-in entered a COM apartment on the host's thread than it left one,
// and through which functions.
struct ApartmentBalance {
    long entered = 0;  // below 0: it left more often than it entered
    std::vector<const char*> through;
};

class HostImports {
public:
    explicit HostImports(HMODULE module);
    ~HostImports();
    HostImports(const HostImports&) = delete;
    HostImports& operator=(const HostImports&) = delete;

    // Where the host is now, for the calls from now on.
    void SetCallPoint(const CallPoint& point);

    // The functions that change a window which the plug-in called since the last take, each
    // function and window once, in the order first called; empty when none.
    std::vector<WindowCalled> TakeWindowCalls();
    // The timers of windows that it set and has not killed.
    std::vector<TimerSet> Timers() const;
    void ForgetTimer(HWND window, UINT_PTR id);
    // The hooks it installed and has not removed.
    std::vector<HookSet> Hooks() const;
    void ForgetHook(HHOOK hook);
    // The messages it posted since the last take.
    std::vector<MessagePosted> TakePosts();
    // Its apartment on the host's thread since the last ForgetApartment.
    ApartmentBalance Apartment() const;
    void ForgetApartment();

    // For the replacement functions.
    void WindowCall(const char* function, HWND window);
    void TimerCall(const char* function, HWND window, UINT_PTR id, UINT elapse,
                   uintptr_t procedure);
    void KillTimerCall(HWND window, UINT_PTR id);
    void HookCall(const char* function, HHOOK hook, int type, DWORD thread, uintptr_t procedure);
    void UnhookCall(HHOOK hook);
    void PostCall(const char* function, HWND window, DWORD thread, UINT message, WPARAM wParam);
    void ApartmentCall(const char* function, int step);

private:
    HMODULE module_;
    DWORD thread_;                         // the host's, on which it is made
    mutable SRWLOCK lock_ = SRWLOCK_INIT;  // the plug-in may call from threads of its own
    CallPoint point_;
    std::vector<WindowCalled> windowCalls_;
    std::vector<TimerSet> timers_;
    std::vector<HookSet> hooks_;
    std::vector<MessagePosted> posts_;
    long apartmentBalance_ = 0;
    std::vector<const char*> apartmentEntries_;
};

}  // namespace hostsim
