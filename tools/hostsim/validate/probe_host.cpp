#include "probe_host.h"

#include <cstdio>

#include "pe_image.h"
#include "thread_census.h"
#include "win32/paths.h"

namespace hostsim {

namespace {

MessageTarget TargetOf(plugin_host::Recipient to) {
    switch (to) {
        case plugin_host::Recipient::Library:
            return MessageTarget::Loading;
        case plugin_host::Recipient::Entry:
            return MessageTarget::Entry;
        case plugin_host::Recipient::Handler:
            return MessageTarget::Handler;
    }
    // Reached only by a value that matches no case above.
    return MessageTarget::None;
}

}  // namespace

ProbeHost::ProbeHost(ProgressBlock* progress) : progress_(progress), host_(this) {
    host_.SetCallers(
        [this](PluginMainProc entry, FourCharCode code, void* record) {
            guard_.SetMessageNumber(number_);
            return guard_.CallEntry(entry, code, record);
        },
        [this](VisualHandlerProc handler, FourCharCode code, void* record, void* instance) {
            guard_.SetMessageNumber(number_);
            return guard_.CallHandler(handler, code, record, instance);
        });
}

result::Result<void> ProbeHost::Load(const std::string& path) {
    registered_ = false;
    handler_ = nullptr;
    noHandler_.clear();
    if (auto loaded = host_.Load(path, LOAD_WITH_ALTERED_SEARCH_PATH); !loaded) return loaded;
    moduleName_ = win32::FileNameOf(path);
    if (progress_) {
        progress_->moduleBase = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Module()));
        progress_->moduleSize = host_.ModuleSize();
        std::snprintf(progress_->moduleName, sizeof progress_->moduleName, "%s",
                      moduleName_.c_str());
    }
    return {};
}

bool ProbeHost::Unload() {
    const HMODULE module = Module();
    if (!module) return true;
    ++number_;
    if (progress_) {
        progress_->target = static_cast<uint32_t>(MessageTarget::Unloading);
        progress_->code = 0;
        progress_->number = number_;
        progress_->inside = 1;
    }
    if (watcher_) watcher_->Calling(MessageTarget::Unloading, 0);
    host_.Unload();
    if (progress_) progress_->inside = 0;
    if (watcher_) watcher_->Answered(MessageTarget::Unloading, 0);
    // What it registered went with it.
    registered_ = false;
    handler_ = nullptr;
    noHandler_.clear();
    // Still there when the DLL took a reference to itself, which keeps it loaded for good.
    HMODULE still = nullptr;
    return !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                   GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               reinterpret_cast<LPCWSTR>(module), &still) ||
           still != module;
}

void ProbeHost::BeginCheck(size_t check) {
    number_ = 0;
    guard_.BeginCheck(check);
    if (!progress_) return;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    progress_->checkStarted = now.QuadPart;
    progress_->target = static_cast<uint32_t>(MessageTarget::None);
    progress_->code = 0;
    progress_->number = 0;
    progress_->check = static_cast<LONG>(check);
}

void ProbeHost::Sending(plugin_host::Recipient to, FourCharCode code) {
    ++number_;
    InterlockedExchange(&duringCode_, static_cast<LONG>(code));
    InterlockedExchange(&during_, static_cast<LONG>(TargetOf(to)));
    if (progress_) {
        progress_->target = static_cast<uint32_t>(TargetOf(to));
        progress_->code = code;
        progress_->number = number_;
        progress_->inside = 1;
    }
    if (watcher_) watcher_->Calling(TargetOf(to), code);
}

void ProbeHost::Answered(plugin_host::Recipient to, FourCharCode code, const char*, ResultCode) {
    InterlockedExchange(&during_, static_cast<LONG>(MessageTarget::None));
    if (progress_) progress_->inside = 0;
    if (watcher_) watcher_->Answered(TargetOf(to), code);
}

void ProbeHost::Called(const HostCall& call, ResultCode&) {
    if (call.thread == thread_ || call.duringEntryInit) {
        hostCalls_.push_back(call);
        return;
    }
    ThreadCall made{call, StartAddressOf(GetCurrentThread()),
                    static_cast<MessageTarget>(InterlockedCompareExchange(&during_, 0, 0)),
                    static_cast<FourCharCode>(InterlockedCompareExchange(&duringCode_, 0, 0))};
    AcquireSRWLockExclusive(&threadCallsLock_);
    threadCalls_.push_back(made);
    ReleaseSRWLockExclusive(&threadCallsLock_);
}

std::vector<ProbeHost::ThreadCall> ProbeHost::ThreadCalls() const {
    AcquireSRWLockShared(&threadCallsLock_);
    std::vector<ThreadCall> calls = threadCalls_;
    ReleaseSRWLockShared(&threadCallsLock_);
    return calls;
}

void ProbeHost::ForgetThreadCalls() {
    AcquireSRWLockExclusive(&threadCallsLock_);
    threadCalls_.clear();
    ReleaseSRWLockExclusive(&threadCallsLock_);
}

EntryInitResult ProbeHost::SendEntryInit(ResultCode hostAnswer) {
    EntryInitResult result;
    result.answer = host_.SendEntryInit(hostAnswer);
    result.calls = host_.EntryInitCalls();
    return result;
}

size_t ProbeHost::HostCallsOutsideEntryInit() const {
    size_t outside = 0;
    for (const HostCall& call : hostCalls_) outside += call.duringEntryInit ? 0 : 1;
    return outside;
}

// The pointer leads into hostCalls_, so a later call of the host procedure may invalidate it when
// the vector grows.
const HostCall* ProbeHost::FirstRegistration() const {
    for (const HostCall& call : hostCalls_)
        if (call.duringEntryInit) return &call;
    return nullptr;
}

VisualHandlerProc ProbeHost::Handler() {
    if (registered_) return handler_;
    // Set before the attempt, so a failure is remembered too: later calls return null with the
    // same reason, without a second "init", until Load or Unload resets it.
    registered_ = true;
    if (!Module()) {
        noHandler_ = "the DLL is not loaded";
        return nullptr;
    }
    if (!Entry()) {
        noHandler_ = "the DLL has no JukoraPluginMain to register a handler through";
        return nullptr;
    }
    // The registration does not count among the messages of the check that asked for it first.
    const uint32_t number = number_;
    const EntryInitResult init = SendEntryInit();
    number_ = number;
    // Comes before the test for calls, since a skipped "init" makes none and would be blamed on
    // the entry.
    if (!SkipNote().empty()) {
        noHandler_ = SkipNote();
        return nullptr;
    }
    if (init.calls.empty()) {
        noHandler_ = "no handler: the entry's \"init\" did not call the host procedure";
        return nullptr;
    }
    const HostCall& first = init.calls.front();
    // The handler field may be read only after this test, as the record handed over can end before
    // it.
    if (!plugin_host::ReachesHandler(first)) {
        noHandler_ = "no handler: the registration does not reach its handler field";
        return nullptr;
    }
    VisualHandlerProc handler = first.message.registration.visualHandler;
    // Only an address in the DLL's own code is stored and passed to the host, so a stray pointer
    // is reported instead of called.
    if (!InModuleCode(reinterpret_cast<const void*>(handler))) {
        noHandler_ = "the registered handler " + Locate(reinterpret_cast<uintptr_t>(handler)) +
                     " does not lie in the DLL's code, so it is not called";
        return nullptr;
    }
    handler_ = handler;
    host_.UseHandler(handler_);
    return handler_;
}

std::string ProbeHost::Locate(uintptr_t address) const {
    return DescribeAddress(static_cast<uint32_t>(address),
                           static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Module())),
                           host_.ModuleSize(), moduleName_);
}

}  // namespace hostsim
