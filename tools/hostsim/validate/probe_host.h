// The validator's side of the protocol: loads the plug-in, sends the entry's messages with a host
// procedure that records every call it gets, keeps the registered handler and sends it the
// visual messages. Every message is marked in the progress block before the plug-in gets it, so
// that a crash can be pinned on the message that caused it.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "answer_text.h"
#include "host_interface.h"
#include "progress_block.h"
#include "result.h"
#include "unique_handle.h"

namespace hostsim {

// One call of the host procedure.
struct HostCall {
    FourCharCode code = 0;
    bool hadRecord = false;
    bool duringEntryInit = false;
    uint32_t recordSize = 0;  // as its header says
    RegistrationMessage
        message{};  // its bytes as far as that size reaches (at most 124); zeros behind
};

struct EntryInitResult {
    ResultCode answer = ResultOk;
    std::vector<HostCall> calls;  // the calls of the host procedure during it
};

class ProbeHost {
public:
    // `progress` may be null: then nothing is marked.
    explicit ProbeHost(ProgressBlock* progress) : progress_(progress) {}
    ProbeHost(const ProbeHost&) = delete;
    ProbeHost& operator=(const ProbeHost&) = delete;

    // Loads the DLL (which runs its entry point, if it has one) and finds JukoraPluginMain; or
    // says why the DLL could not be loaded. A DLL without the export loads.
    result::Result<void> Load(const std::string& path);
    HMODULE Module() const { return module_.get(); }
    const std::string& ModuleName() const { return moduleName_; }
    PluginMainProc Entry() const { return entry_; }

    // Starts a check: its messages are numbered from 1.
    void BeginCheck(size_t check);

    // The record of the entry's "init" as the host fills it: our cookie and procedure at their
    // offsets, the bytes that the plug-in is not to read a pattern (not zeros, which could hide
    // a read of the wrong field).
    struct EntryRecord {
        PluginInitInfo info;
        uint8_t hostsOwnBytes[16];
    };
    EntryRecord MakeEntryRecord() const;
    // The entry's "init" with such a record; the host procedure answers `hostAnswer`.
    EntryInitResult SendEntryInit(ResultCode hostAnswer = ResultOk);
    // Any entry code; `record` as given.
    ResultCode SendEntry(FourCharCode code, void* record);
    // Every call of the host procedure so far, and those made outside an entry "init".
    const std::vector<HostCall>& HostCalls() const { return hostCalls_; }
    size_t HostCallsOutsideEntryInit() const;
    // The first call made during an entry "init": the registration; null before one.
    const HostCall* FirstRegistration() const;

    // The handler of the first registration, made on first use; null when there is none to
    // call, with the reason in NoHandlerReason().
    VisualHandlerProc Handler();
    const std::string& NoHandlerReason() const { return noHandler_; }

    // A VisualInitInfo as the host fills it: our cookie and procedure, the other bytes a pattern.
    VisualInitInfo MakeInitInfo() const;
    // The handler's "init" with a fresh VisualInitInfo: the new instance, or null (with the
    // answer in `answer`).
    void* CreateInstance(ResultCode* answer = nullptr);
    ResultCode Send(void* instance, FourCharCode code, void* record = nullptr);

    // Whether `address` lies in the loaded DLL's executable code.
    bool InModuleCode(const void* address) const;
    // "tintvis.dll+0x1A20" for an address in the DLL, else the bare address.
    std::string Locate(uintptr_t address) const;

private:
    static ResultCode JUKORA_CALL HostProcedure(uint32_t hostCookie, FourCharCode code,
                                                HostMessageHeader* message);
    void Mark(MessageTarget target, FourCharCode code);
    void Answered();

    ProgressBlock* progress_;
    win32::UniqueModule module_;
    std::string moduleName_;
    uint32_t moduleSize_ = 0;
    PluginMainProc entry_ = nullptr;
    std::vector<HostCall> hostCalls_;
    bool inEntryInit_ = false;
    ResultCode hostAnswer_ = ResultOk;
    bool registered_ = false;
    VisualHandlerProc handler_ = nullptr;
    std::string noHandler_;
    uint32_t number_ = 0;
};

}  // namespace hostsim
