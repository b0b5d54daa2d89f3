// How a running blockpub is told to end: a named event that `blockpub --stop` (or any other
// program) sets, and that Ctrl+C, Ctrl+Break and closing the console set as well.
#pragma once

#include <windows.h>

#include "result/result.h"
#include "win32/unique_handle.h"

namespace blockpub {

inline constexpr char StopEventName[] = "blockpub.stop";

// Owns the event for the publisher's lifetime and routes the console's control events to it.
class StopSignal {
public:
    // Creates the event and takes the console's control events, or says why it cannot.
    static result::Result<StopSignal> Create();
    StopSignal(StopSignal&&) noexcept = default;
    StopSignal& operator=(StopSignal&&) = delete;
    ~StopSignal();

    HANDLE Event() const { return event_.get(); }

private:
    explicit StopSignal(win32::UniqueHandle event);

    win32::UniqueHandle event_;  // empty once moved from: nothing to give back
};

// Sets the event of a running publisher; "no publisher is running" when none runs.
result::Result<void> RequestStop();

}  // namespace blockpub
