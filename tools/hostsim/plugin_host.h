// The host's side of the plug-in protocol: loads the library, finds its entry by name, sends the
// entry-level messages, takes the registration through the host procedure, and calls the
// registered visual handler. With tracing on, every message is printed with its answer.
#pragma once

#include <windows.h>

#include <string>

#include "answer_text.h"
#include "host_interface.h"
#include "registration_report.h"
#include "result.h"
#include "unique_handle.h"

namespace hostsim {

class PluginHost {
public:
    PluginHost() = default;
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    void SetTrace(bool on) { trace_ = on; }

    // Loads the library and finds its entry, or says in one line what failed.
    result::Result<void> Load(const std::string& path);

    // The entry-level "init" with a PluginInitInfo; the registration arrives in Received().
    ResultCode SendEntryInit();
    // The entry-level "clr ", which ends the plug-in's use.
    ResultCode SendEntryClear();
    const ReceivedRegistration& Received() const { return received_; }

    // The registered handler is code of the loaded library; a host calls nothing else.
    bool HandlerLiesInLibrary() const;

    // Calls the visual handler for the current instance; `detail` describes the record for the
    // trace.
    ResultCode SendToHandler(FourCharCode code, void* record, const char* detail = "");
    // The handler's "init": on ResultOk the new instance reference is kept for later calls.
    ResultCode CreateInstance();
    void* Instance() const { return instance_; }
    bool HasInstance() const { return instanceLive_; }

    // Answers other than ResultOk to messages that a sound plug-in answers ResultOk.
    int RefusedAnswers() const { return refused_; }

private:
    static ResultCode JUKORA_CALL HostProcedure(uint32_t hostCookie, FourCharCode code,
                                                HostMessageHeader* message);
    void Trace(const char* to, FourCharCode code, const char* detail, ResultCode answer) const;

    win32::UniqueModule library_;
    PluginMainProc entry_ = nullptr;
    bool inEntryInit_ = false;
    ReceivedRegistration received_;
    void* instance_ = nullptr;
    bool instanceLive_ = false;
    int refused_ = 0;
    bool trace_ = false;
};

}  // namespace hostsim
