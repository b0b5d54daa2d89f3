// The validator's side of the protocol, on the host side of lib/plugin_host: it records every
// call of the host procedure, keeps the registered handler once it has checked it, and marks
// every message in the progress block before the plug-in gets it, so that a crash can be pinned
// on the message that caused it.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "plugin_host/answer_text.h"
#include "call_guard.h"
#include "plugin/host_interface.h"
#include "plugin_host/plugin_host.h"
#include "progress_block.h"
#include "result/result.h"

namespace hostsim {

// One call of the host procedure.
using HostCall = plugin_host::HostCall;

struct EntryInitResult {
    ResultCode answer = ResultOk;
    std::vector<HostCall> calls;  // the calls of the host procedure during it
};

// Told of every call into the plug-in as it starts and once it has answered (the DLL's loading
// and unloading among them), on the thread that makes it.
class CallWatcher {
public:
    virtual void Calling(MessageTarget target, FourCharCode code) = 0;
    virtual void Answered(MessageTarget target, FourCharCode code) = 0;

protected:
    ~CallWatcher() = default;
};

class ProbeHost : private plugin_host::HostObserver {
public:
    // `progress` may be null: then nothing is marked.
    explicit ProbeHost(ProgressBlock* progress);
    ProbeHost(const ProbeHost&) = delete;
    ProbeHost& operator=(const ProbeHost&) = delete;

    // The host side itself, for what the checks do beyond the calls below (records placed
    // elsewhere, calls through a stub).
    plugin_host::Host& Host() { return host_; }

    // Loads the DLL (which runs its entry point, if it has one) and finds JukoraPluginMain; or
    // says why the DLL could not be loaded. A DLL without the export loads. The DLLs it imports
    // are looked for in its own folder first, then in the system's.
    result::Result<void> Load(const std::string& path);
    HMODULE Module() const { return host_.Module(); }
    const std::string& ModuleName() const { return moduleName_; }
    PluginMainProc Entry() const { return host_.Entry(); }

    // Lets the DLL go (which runs its entry point, if it has one, for the detach), marked as a
    // message of its own; whether its image is gone from the process afterwards. What it
    // registered goes with it.
    bool Unload();

    // Starts a check: its messages are numbered from 1.
    void BeginCheck(size_t check);
    // The watcher of every call from now on; null for none. It outlives the calls it watches.
    void SetCallWatcher(CallWatcher* watcher) { watcher_ = watcher; }
    // Messages that hung in earlier children: skipped, with a note, instead of sent.
    void SetHungMessages(std::vector<HungMessage> hung) { guard_.SetHungMessages(std::move(hung)); }
    // How long a message may take before its answer is late (call_guard.h).
    void SetTimeout(double seconds) { guard_.SetTimeout(seconds); }
    // Why the running check skipped a message, or stopped its renders, or which message answered
    // late; empty when none.
    const std::string& SkipNote() const { return guard_.SkipNote(); }
    const std::string& SlowNote() const { return guard_.SlowNote(); }
    const std::string& LateNote() const { return guard_.LateNote(); }
    // What the calls of every check so far left changed of the processor (call_guard.h).
    const CallGuard& Guard() const { return guard_; }
    // Where the running check's calls left the stack pointer off (call_guard.h).
    const CallGuard::Slip& EntrySlip() const { return guard_.EntrySlip(); }
    const CallGuard::Slip& HandlerSlip() const { return guard_.HandlerSlip(); }

    // The record of the entry's "init" as the host fills it: our cookie and procedure at their
    // offsets, the bytes that the plug-in is not to read a pattern (not zeros, which could hide
    // a read of the wrong field).
    using EntryRecord = plugin_host::EntryRecord;
    EntryRecord MakeEntryRecord() const { return host_.MakeEntryRecord(); }
    // The entry's "init" with such a record; the host procedure answers `hostAnswer`.
    EntryInitResult SendEntryInit(ResultCode hostAnswer = ResultOk);
    // Any entry code; `record` as given.
    ResultCode SendEntry(FourCharCode code, void* record) { return host_.SendEntry(code, record); }
    // Every call of the host procedure so far on the host's thread (the one that made this host)
    // or during an entry "init", and those made outside an entry "init".
    const std::vector<HostCall>& HostCalls() const { return hostCalls_; }
    size_t HostCallsOutsideEntryInit() const;
    // The first call made during an entry "init": the registration; null before one.
    const HostCall* FirstRegistration() const;

    // A call of the host procedure on another thread than the host's, outside an entry "init":
    // where that thread was started (0 when it cannot be told), and the message the host was
    // sending the plug-in then, if any.
    struct ThreadCall {
        HostCall call;
        uint32_t threadStart = 0;
        MessageTarget during = MessageTarget::None;  // None: between messages
        FourCharCode duringCode = 0;
    };
    // Those since the last ForgetThreadCalls(), in the order they came.
    std::vector<ThreadCall> ThreadCalls() const;
    void ForgetThreadCalls();

    // The handler of the first registration, made on first use; null when there is none to
    // call, with the reason in NoHandlerReason().
    VisualHandlerProc Handler();
    const std::string& NoHandlerReason() const { return noHandler_; }

    // A VisualInitInfo as the host fills it: our cookie and procedure, the other bytes a pattern.
    VisualInitInfo MakeInitInfo() const { return host_.MakeInitInfo(); }
    // The handler's "init" with a fresh VisualInitInfo: the new instance, or null (with the
    // answer in `answer`).
    void* CreateInstance(ResultCode* answer = nullptr) { return host_.CreateInstance(answer); }
    ResultCode Send(void* instance, FourCharCode code, void* record = nullptr) {
        return host_.SendToHandler(instance, code, record);
    }

    // Whether `address` lies in the loaded DLL's executable code.
    bool InModuleCode(const void* address) const { return host_.InModuleCode(address); }
    // "tintvis.dll+0x1A20" for an address in the DLL, else the bare address.
    std::string Locate(uintptr_t address) const;

private:
    void Sending(plugin_host::Recipient to, FourCharCode code) override;
    void Answered(plugin_host::Recipient to, FourCharCode code, const char* detail,
                  ResultCode answer) override;
    void Called(const HostCall& call, ResultCode& answer) override;

    ProgressBlock* progress_;
    const DWORD thread_ = GetCurrentThreadId();  // the host's
    // The message the plug-in has, as the other threads see it.
    volatile LONG during_ = 0;  // a MessageTarget
    volatile LONG duringCode_ = 0;
    mutable SRWLOCK threadCallsLock_ = SRWLOCK_INIT;
    std::vector<ThreadCall> threadCalls_;
    CallWatcher* watcher_ = nullptr;
    CallGuard guard_;
    plugin_host::Host host_;
    std::string moduleName_;
    std::vector<HostCall> hostCalls_;
    bool registered_ = false;
    VisualHandlerProc handler_ = nullptr;
    std::string noHandler_;
    uint32_t number_ = 0;
};

}  // namespace hostsim
