// TTimer: runs OnTimer every Interval milliseconds while Enabled, through a Windows timer on
// the window of the form that owns it. It has no window of its own.
#pragma once

#include <windows.h>

#include "vcl/classes.h"

namespace vcl {

class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner) : TComponent(owner) {}
    ~TTimer() override;

    std::string ClassName() const override { return "TTimer"; }

    unsigned Interval() const { return interval_; }
    void SetInterval(unsigned milliseconds);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // A timer without a handler does not run.
    const TNotifyEvent& OnTimer() const { return onTimer_; }
    void SetOnTimer(TNotifyEvent onTimer);

    // The Windows timer's id on the owner's window: this object's address, unique while it lives.
    UINT_PTR TimerId() const { return reinterpret_cast<UINT_PTR>(this); }
    // One tick, delivered by the owning form.
    void Tick();

    bool SetProperty(std::string_view name, const PropertyReader& value) override;
    void Loaded() override;

private:
    void Update();
    HWND OwnerWindow() const;

    unsigned interval_ = 1000;
    bool enabled_ = true;
    bool loaded_ = false;
    TNotifyEvent onTimer_;
    HWND running_ = nullptr;  // the window the timer runs on, while it runs
};

}  // namespace vcl
