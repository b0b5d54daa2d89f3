#include "stop_signal.h"

#include <utility>

namespace blockpub {
namespace {

// The console calls its handler on a thread of its own; the handler only sets the event.
HANDLE consoleStopEvent = nullptr;

BOOL WINAPI OnConsoleControl(DWORD) {
    if (consoleStopEvent != nullptr) SetEvent(consoleStopEvent);
    return TRUE;
}

}  // namespace

result::Result<StopSignal> StopSignal::Create() {
    win32::UniqueHandle event(CreateEventA(nullptr, TRUE, FALSE, StopEventName));
    if (!event) return result::Failure("cannot create the stop event");
    return StopSignal(std::move(event));
}

StopSignal::StopSignal(win32::UniqueHandle event) : event_(std::move(event)) {
    // A program that just ran --stop against an earlier publisher may still hold the event, set.
    ResetEvent(event_.get());
    consoleStopEvent = event_.get();
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

StopSignal::~StopSignal() {
    if (!event_) return;
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    consoleStopEvent = nullptr;
}

result::Result<void> RequestStop() {
    const win32::UniqueHandle event(OpenEventA(EVENT_MODIFY_STATE, FALSE, StopEventName));
    if (!event) return result::Failure("no publisher is running");
    SetEvent(event.get());
    return {};
}

}  // namespace blockpub
