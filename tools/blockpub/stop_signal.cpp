#include "stop_signal.h"

#include <stdexcept>

namespace blockpub {
namespace {

// The console calls its handler on a thread of its own; the handler only sets the event.
HANDLE consoleStopEvent = nullptr;

BOOL WINAPI OnConsoleControl(DWORD) {
    if (consoleStopEvent != nullptr) SetEvent(consoleStopEvent);
    return TRUE;
}

}  // namespace

StopSignal::StopSignal() : event_(CreateEventA(nullptr, TRUE, FALSE, StopEventName)) {
    if (event_ == nullptr) throw std::runtime_error("cannot create the stop event");
    // A program that just ran --stop against an earlier publisher may still hold the event, set.
    ResetEvent(event_);
    consoleStopEvent = event_;
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

StopSignal::~StopSignal() {
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    consoleStopEvent = nullptr;
    CloseHandle(event_);
}

bool RequestStop() {
    HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, StopEventName);
    if (event == nullptr) return false;
    SetEvent(event);
    CloseHandle(event);
    return true;
}

}  // namespace blockpub
