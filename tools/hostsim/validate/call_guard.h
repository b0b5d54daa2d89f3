// How the validator's host calls into the plug-in: every call of the entry and the handler goes
// through here, which calls through a stub that watches the stack pointer (call_stub.h), so that
// a function of the wrong calling convention is told and crashes nothing; which keeps a check
// from waiting again on a message that hung before (it skips it, with a note) and from playing on
// at a plug-in's pace far over the frame budget (it stops, with a finding). Once either
// happened, the check sends nothing more.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/host_interface.h"
#include "progress_block.h"

namespace hostsim {

// The host's frame budget: 60 frames a second.
constexpr double FrameBudgetMilliseconds = 1000.0 / 60.0;

class CallGuard {
public:
    void SetHungMessages(std::vector<HungMessage> hung) { hung_ = std::move(hung); }
    // A new check: no note, nothing stopped, no renders timed.
    void BeginCheck();

    ResultCode CallEntry(PluginMainProc entry, FourCharCode code, void* record);
    ResultCode CallHandler(VisualHandlerProc handler, FourCharCode code, void* record,
                           void* instance);

    // Why the check skipped a message ("skipped: it would send ..."); empty when it did not.
    const std::string& SkipNote() const { return skipNote_; }
    // What stopped the check's renders ("stopped after ..."); empty when nothing did.
    const std::string& SlowNote() const { return slowNote_; }
    bool Stopped() const { return !skipNote_.empty() || !slowNote_.empty(); }

    // The first call of the running check after which the stack pointer was off: the message,
    // and the bytes the function took off the stack (0 when none was off).
    struct Slip {
        FourCharCode code = 0;
        int32_t removed = 0;
    };
    const Slip& EntrySlip() const { return entrySlip_; }
    const Slip& HandlerSlip() const { return handlerSlip_; }

private:
    // Whether the call may go ahead; a note when it may not.
    bool MayCall(MessageTarget target, FourCharCode code);
    void Timed(double milliseconds);

    std::vector<HungMessage> hung_;
    Slip entrySlip_;
    Slip handlerSlip_;
    std::string skipNote_;
    std::string slowNote_;
    static constexpr size_t Window = 20;  // renders looked at together
    double recent_[Window] = {};
    size_t renders_ = 0;
};

}  // namespace hostsim
