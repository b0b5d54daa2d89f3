// The thread on which the player calls one build of the plug-in. A player keeps its window
// answering whatever a visualizer does, so the plug-in is called on a thread of its own: one
// thread for every call of the build, one call at a time, as the protocol expects; each call goes
// through the stub that watches the stack pointer (plugin_host/call_stub.h). The player's thread
// waits for the answer, and meanwhile handles what its windows are sent and their painting, so
// that the window repaints and answers while the plug-in paints into it (through GetDC, which
// works from any thread) or sends it messages of its own; what the user does is taken once the
// plug-in has answered, or the wait has given up on it.
//
// A call that has not answered within the time-out is left where it is: its thread is the
// plug-in's for good, and the build takes no more calls. The library must then stay loaded, for
// the thread may still come back into it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>

#include "plugin_host/call_stub.h"
#include "result/result.h"

namespace hostsim {

class PluginThread {
public:
    PluginThread() = default;
    PluginThread(const PluginThread&) = delete;
    PluginThread& operator=(const PluginThread&) = delete;
    // Ends the thread when it waits for a call; leaves it where it is when its call hung.
    ~PluginThread();

    // Starts the thread, or says in one line why the system would not.
    result::Result<void> Start();
    bool Started() const { return thread_ != nullptr; }

    // Calls `function` with `arguments` on the thread through the stub, and waits at most
    // `timeoutSeconds` for it to answer, handling what the calling thread's windows are sent and
    // their painting meanwhile:
    // what the function answered and the bytes it took off the stack; none when it did not answer
    // in time, after an earlier call that did not (Hung() tells both), or when asked within the
    // wait of another call (not made).
    std::optional<plugin_host::WatchedCall> Call(const void* function,
                                                 std::initializer_list<uint32_t> arguments,
                                                 double timeoutSeconds);
    // A call did not answer in time: the thread is the plug-in's.
    bool Hung() const { return hung_; }

    // Room for a record that the plug-in writes into (at most RecordRoomSize bytes), which lives
    // as long as the thread: a call that answers after the time-out writes there, not into
    // memory of the player's that went on to other uses. Null before Start().
    static constexpr size_t RecordRoomSize = 64;
    void* RecordRoom();

    struct Shared;  // what the two threads share, owned by both

private:
    std::shared_ptr<Shared> shared_;
    HANDLE thread_ = nullptr;
    bool hung_ = false;
    bool waiting_ = false;  // a call waits for its answer
};

}  // namespace hostsim
