// How a running blockpub is told to end: a named event that `blockpub --stop` (or any other
// program) sets, and that Ctrl+C, Ctrl+Break and closing the console set as well.
#pragma once

#include <windows.h>

#include "unique_handle.h"

namespace blockpub {

inline constexpr char StopEventName[] = "blockpub.stop";

// Owns the event for the publisher's lifetime and routes the console's control events to it.
class StopSignal {
public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    HANDLE Event() const { return event_.get(); }

private:
    win32::UniqueHandle event_;
};

// Sets the event of a running publisher. False when none runs.
bool RequestStop();

}  // namespace blockpub
