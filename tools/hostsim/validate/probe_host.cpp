#include "probe_host.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "pe_image.h"
#include "registration_report.h"
#include "system_message.h"

namespace hostsim {

using result::Failure;

namespace {

uint32_t CookieOf(const ProbeHost* host) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(host));
}

}  // namespace

result::Result<void> ProbeHost::Load(const std::string& path) {
    Mark(MessageTarget::Loading, 0);
    module_.reset(LoadLibraryA(path.c_str()));
    Answered();
    if (!module_)
        return Failure("cannot load " + path + ": " + win32::SystemErrorText(GetLastError()));
    moduleName_ = FileNameOf(path);
    entry_ = reinterpret_cast<PluginMainProc>(
        reinterpret_cast<void*>(GetProcAddress(module_.get(), PluginMainName)));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module_.get());
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(
        reinterpret_cast<const uint8_t*>(dos) + dos->e_lfanew);
    moduleSize_ = nt->OptionalHeader.SizeOfImage;
    if (progress_) {
        progress_->moduleBase = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(module_.get()));
        progress_->moduleSize = moduleSize_;
        std::snprintf(progress_->moduleName, sizeof progress_->moduleName, "%s",
                      moduleName_.c_str());
    }
    return {};
}

void ProbeHost::BeginCheck(size_t check) {
    number_ = 0;
    if (!progress_) return;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    progress_->checkStarted = now.QuadPart;
    progress_->target = static_cast<uint32_t>(MessageTarget::None);
    progress_->code = 0;
    progress_->number = 0;
    progress_->check = static_cast<LONG>(check);
}

void ProbeHost::Mark(MessageTarget target, FourCharCode code) {
    ++number_;
    if (!progress_) return;
    progress_->target = static_cast<uint32_t>(target);
    progress_->code = code;
    progress_->number = number_;
    progress_->inside = 1;
}

void ProbeHost::Answered() {
    if (progress_) progress_->inside = 0;
}

ResultCode JUKORA_CALL ProbeHost::HostProcedure(uint32_t hostCookie, FourCharCode code,
                                                HostMessageHeader* message) {
    ProbeHost& host = *reinterpret_cast<ProbeHost*>(static_cast<uintptr_t>(hostCookie));
    HostCall call;
    call.code = code;
    call.hadRecord = message != nullptr;
    call.duringEntryInit = host.inEntryInit_;
    if (message) {
        // No further than the record says it reaches, and never past the layout.
        std::memcpy(&call.message.header, message, sizeof(HostMessageHeader));
        call.recordSize = message->recordSize;
        const size_t reach = std::min<size_t>(message->recordSize, sizeof(RegistrationMessage));
        if (reach > sizeof(HostMessageHeader))
            std::memcpy(reinterpret_cast<uint8_t*>(&call.message) + sizeof(HostMessageHeader),
                        reinterpret_cast<const uint8_t*>(message) + sizeof(HostMessageHeader),
                        reach - sizeof(HostMessageHeader));
    }
    host.hostCalls_.push_back(call);
    return host.inEntryInit_ ? host.hostAnswer_ : ResultUnhandled;
}

ProbeHost::EntryRecord ProbeHost::MakeEntryRecord() const {
    EntryRecord record;
    std::memset(&record, 0x5A, sizeof record);
    record.info.hostCookie = CookieOf(this);
    record.info.hostProc = &HostProcedure;
    return record;
}

EntryInitResult ProbeHost::SendEntryInit(ResultCode hostAnswer) {
    EntryRecord record = MakeEntryRecord();
    const size_t before = hostCalls_.size();
    hostAnswer_ = hostAnswer;
    inEntryInit_ = true;
    Mark(MessageTarget::Entry, CodeInit);
    EntryInitResult result;
    result.answer = entry_(CodeInit, &record.info);
    Answered();
    inEntryInit_ = false;
    result.calls.assign(hostCalls_.begin() + static_cast<std::ptrdiff_t>(before), hostCalls_.end());
    return result;
}

ResultCode ProbeHost::SendEntry(FourCharCode code, void* record) {
    Mark(MessageTarget::Entry, code);
    const ResultCode answer = entry_(code, record);
    Answered();
    return answer;
}

size_t ProbeHost::HostCallsOutsideEntryInit() const {
    size_t outside = 0;
    for (const HostCall& call : hostCalls_) outside += call.duringEntryInit ? 0 : 1;
    return outside;
}

const HostCall* ProbeHost::FirstRegistration() const {
    for (const HostCall& call : hostCalls_)
        if (call.duringEntryInit) return &call;
    return nullptr;
}

VisualHandlerProc ProbeHost::Handler() {
    if (registered_) return handler_;
    registered_ = true;
    if (!module_) {
        noHandler_ = "the DLL is not loaded";
        return nullptr;
    }
    if (!entry_) {
        noHandler_ = "the DLL has no JukoraPluginMain to register a handler through";
        return nullptr;
    }
    // The registration does not count among the messages of the check that asked for it first.
    const uint32_t number = number_;
    const EntryInitResult init = SendEntryInit();
    number_ = number;
    if (init.calls.empty()) {
        noHandler_ = "no handler: the entry's \"init\" did not call the host procedure";
        return nullptr;
    }
    const HostCall& first = init.calls.front();
    constexpr size_t handlerEnd = offsetof(RegistrationMessage, registration) +
                                  offsetof(VisualRegistration, visualHandler) +
                                  sizeof(VisualHandlerProc);
    if (!first.hadRecord || first.recordSize < handlerEnd) {
        noHandler_ = "no handler: the registration does not reach its handler field";
        return nullptr;
    }
    VisualHandlerProc handler = first.message.registration.visualHandler;
    if (!InModuleCode(reinterpret_cast<const void*>(handler))) {
        noHandler_ = "the registered handler " + Locate(reinterpret_cast<uintptr_t>(handler)) +
                     " does not lie in the DLL's code, so it is not called";
        return nullptr;
    }
    handler_ = handler;
    return handler_;
}

VisualInitInfo ProbeHost::MakeInitInfo() const {
    VisualInitInfo info;
    std::memset(&info, 0x5A, sizeof info);
    info.hostCookie = CookieOf(this);
    info.hostProc = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&HostProcedure));
    info.instanceRef = nullptr;
    return info;
}

void* ProbeHost::CreateInstance(ResultCode* answer) {
    VisualInitInfo info = MakeInitInfo();
    const ResultCode result = Send(nullptr, CodeInit, &info);
    if (answer) *answer = result;
    return result == ResultOk ? info.instanceRef : nullptr;
}

ResultCode ProbeHost::Send(void* instance, FourCharCode code, void* record) {
    Mark(MessageTarget::Handler, code);
    const ResultCode answer = handler_(code, record, instance);
    Answered();
    return answer;
}

bool ProbeHost::InModuleCode(const void* address) const {
    MEMORY_BASIC_INFORMATION region{};
    if (!address || !module_ || VirtualQuery(address, &region, sizeof region) != sizeof region)
        return false;
    const DWORD executable =
        PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    return region.AllocationBase == module_.get() && region.State == MEM_COMMIT &&
           (region.Protect & executable) != 0;
}

std::string ProbeHost::Locate(uintptr_t address) const {
    return DescribeAddress(static_cast<uint32_t>(address),
                           static_cast<uint32_t>(reinterpret_cast<uintptr_t>(module_.get())),
                           moduleSize_, moduleName_);
}

}  // namespace hostsim
