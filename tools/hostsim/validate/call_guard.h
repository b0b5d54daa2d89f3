// How the validator's host calls into the plug-in: every call of the entry and the handler goes
// through here, which calls through a stub that watches the stack pointer and the rest of the
// processor (plugin_host/call_stub.h), so that a function of the wrong calling convention is told
// and crashes nothing, and one that leaves a register or a control word changed is told and
// changes nothing; which keeps a check from waiting again on a message that hung before, or
// answered late twice (it skips it, with a note), from waiting on after a late answer, and from
// playing on at a plug-in's pace far over the frame budget (it stops, with a finding). Once any
// of these happened, the check sends nothing more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "plugin/host_interface.h"
#include "plugin_host/call_stub.h"
#include "progress_block.h"

namespace hostsim {

// The host's frame budget: 60 frames a second.
constexpr double FrameBudgetMilliseconds = 1000.0 / 60.0;

class CallGuard {
public:
    void SetHungMessages(std::vector<HungMessage> hung) { hung_ = std::move(hung); }
    // How long a message may take before its answer comes late; 0: as long as it likes.
    void SetTimeout(double seconds) { timeoutSeconds_ = seconds; }
    // A new check, `check` its position in AllChecks(): no note, nothing stopped, no renders
    // timed.
    void BeginCheck(size_t check = SIZE_MAX);
    // The number within the check of the message about to be sent, for the notes.
    void SetMessageNumber(uint32_t number) { number_ = number; }

    ResultCode CallEntry(PluginMainProc entry, FourCharCode code, void* record);
    ResultCode CallHandler(VisualHandlerProc handler, FourCharCode code, void* record,
                           void* instance);

    // Why the check skipped a message ("skipped: it would send ..."); empty when it did not.
    const std::string& SkipNote() const { return skipNote_; }
    // What stopped the check's renders ("stopped after ..."); empty when nothing did.
    const std::string& SlowNote() const { return slowNote_; }
    // The message that answered after the time-out, and after how long ("the handler's \"vrnd\"
    // (message 3 of the check) answered after 15.2 s (the time-out is 10 s) ..."); empty when
    // none did.
    const std::string& LateNote() const { return lateNote_; }
    bool Stopped() const { return !skipNote_.empty() || !slowNote_.empty() || !lateNote_.empty(); }

    // What the calls so far, in every check since the guard was made, changed of the processor
    // and did not put back: one line for each part of it, message and target, the first time
    // ("the handler left the x87 control word 0x007F (was 0x037F) after \"vrnd\" in
    // resources.heap: single precision (24 bits)"), at most MaxProcessorFindings of them.
    const std::vector<std::string>& ProcessorFindings() const { return processorFindings_; }
    // How many calls the stub watched, and how many of them changed the processor.
    size_t CallsWatched() const { return callsWatched_; }
    size_t CallsThatChangedIt() const { return callsThatChanged_; }
    static constexpr size_t MaxProcessorFindings = 8;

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
    // After each call: what it took and what it left of the processor.
    void Watched(MessageTarget target, FourCharCode code, const plugin_host::WatchedCall& call,
                 double milliseconds);

    std::vector<HungMessage> hung_;
    // A message that answered after the time-out, in the check at `check`.
    struct LateAnswer {
        MessageTarget target;
        FourCharCode code;
        size_t check;
        double seconds;
    };
    std::vector<LateAnswer> late_;
    double timeoutSeconds_ = 0;
    size_t check_ = SIZE_MAX;
    uint32_t number_ = 0;
    std::string lateNote_;
    struct ProcessorKey {
        MessageTarget target;
        FourCharCode code;
        int part;
        bool operator==(const ProcessorKey&) const = default;
    };
    std::vector<ProcessorKey> processorSeen_;
    std::vector<std::string> processorFindings_;
    size_t callsWatched_ = 0;
    size_t callsThatChanged_ = 0;
    Slip entrySlip_;
    Slip handlerSlip_;
    std::string skipNote_;
    std::string slowNote_;
    static constexpr size_t Window = 20;  // renders looked at together
    double recent_[Window] = {};
    size_t renders_ = 0;
};

}  // namespace hostsim
