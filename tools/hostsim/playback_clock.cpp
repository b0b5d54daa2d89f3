/*
 * Measures a song's position on the system's performance counter, as ticks since a start point
 * divided by the counter's frequency.
 */
#include "playback_clock.h"

namespace hostsim {

LONGLONG WallClock::Now() const {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

void WallClock::Start(const PcmFormat&) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    frequency_ = frequency.QuadPart;
    start_ = Now();
    running_ = true;
}

double WallClock::Position() {
    const LONGLONG at = running_ ? Now() : stoppedAt_;
    return static_cast<double>(at - start_) / static_cast<double>(frequency_);
}

void WallClock::Pause() {
    if (!running_) return;
    stoppedAt_ = Now();
    running_ = false;
}

void WallClock::Resume() {
    if (running_) return;
    // Moving the start by the pause's length keeps the position unbroken: started at 100, paused
    // at 150, resumed at 180, the start becomes 130 and 50 ticks have still been played.
    start_ += Now() - stoppedAt_;
    running_ = true;
}

void WallClock::Stop() { Pause(); }

}  // namespace hostsim
