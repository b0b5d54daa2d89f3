/*
 * Runs a Windows timer on the window of the owning control and calls the handler on each Tick. The
 * setters and Loaded store their value and leave the rest to Update, which stops a running timer
 * and starts a new one if all conditions hold. running_ is the window that carries the timer, or
 * null while none runs.
 */
#include "vcl/timer.h"

#include <utility>

#include "vcl/controls.h"

namespace vcl {

TTimer::~TTimer() {
    if (running_ != nullptr) KillTimer(running_, TimerId());
}

void TTimer::SetInterval(unsigned milliseconds) {
    interval_ = milliseconds;
    Update();
}

void TTimer::SetEnabled(bool enabled) {
    enabled_ = enabled;
    Update();
}

void TTimer::SetOnTimer(TNotifyEvent onTimer) {
    onTimer_ = std::move(onTimer);
    Update();
}

void TTimer::Tick() {
    if (onTimer_) onTimer_(this);
}

bool TTimer::SetProperty(std::string_view name, const PropertyReader& value) {
    if (name == "Interval") {
        const std::int32_t interval = value.Int32();
        if (interval < 0) value.Fail("an interval cannot be negative");
        // Only stored: before Loaded, Update would start nothing anyway, and Loaded then uses the
        // final value.
        interval_ = static_cast<unsigned>(interval);
    } else if (name == "Enabled") {
        enabled_ = value.Boolean();
    } else if (name == "OnTimer") {
        SetOnTimer(value.Event());
    } else if (name == "Left" || name == "Top") {
        value.Int32();  // the timer's place in the form designer: no effect at run time
    } else {
        return TComponent::SetProperty(name, value);
    }
    return true;
}

void TTimer::Loaded() {
    loaded_ = true;
    Update();
}

HWND TTimer::OwnerWindow() const {
    const auto* owner = dynamic_cast<const TWinControl*>(Owner());
    return owner != nullptr ? owner->Handle() : nullptr;
}

void TTimer::Update() {
    if (running_ != nullptr) {
        // KillTimer needs the window that SetTimer was given, hence the remembered one.
        KillTimer(running_, TimerId());
        running_ = nullptr;
    }
    if (!loaded_ || !enabled_ || interval_ == 0 || !onTimer_) return;
    HWND window = OwnerWindow();
    if (window != nullptr && SetTimer(window, TimerId(), interval_, nullptr) != 0)
        running_ = window;
}

}  // namespace vcl
