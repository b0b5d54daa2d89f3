// hostsim's player on the host side of the protocol (lib/plugin_host): what it adds is the
// checks before loading, one current instance, the count of refused answers, the answer to the
// registration by its rules (registration_rules.h) and, with tracing on, every message printed
// with its answer.
#pragma once

#include <windows.h>

#include <string>

#include "plugin_host/answer_text.h"
#include "plugin/host_interface.h"
#include "plugin_host/plugin_host.h"
#include "plugin_host/registration_report.h"
#include "plugin_host/registration_rules.h"
#include "result/result.h"

namespace hostsim {

class PlayerHost : private plugin_host::HostObserver {
public:
    PlayerHost();
    PlayerHost(const PlayerHost&) = delete;
    PlayerHost& operator=(const PlayerHost&) = delete;

    void SetTrace(bool on) { trace_ = on; }

    // Loads the library and finds its entry, or says in one line what failed.
    result::Result<void> Load(const std::string& path);

    // The entry-level "init" with a PluginInitInfo; the registration arrives in Received().
    ResultCode SendEntryInit();
    // The entry-level "clr ", which ends the plug-in's use.
    ResultCode SendEntryClear();
    // The registration: the first call of the host procedure during the latest entry "init"; a
    // call without a record (zeros) when there was none.
    const plugin_host::HostCall& Received() const;
    // What the latest entry "init" registered, for the rules of registration_rules.h; that
    // "init" answered `initAnswer`.
    plugin_host::SeenRegistration Seen(ResultCode initAnswer) const {
        return plugin_host::SeenBy(host_, initAnswer);
    }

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
    void Answered(plugin_host::Recipient to, FourCharCode code, const char* detail,
                  ResultCode answer) override;
    void Called(const plugin_host::HostCall& call, ResultCode& answer) override;
    void Trace(const char* to, FourCharCode code, const char* detail, ResultCode answer) const;

    plugin_host::Host host_;
    void* instance_ = nullptr;
    bool instanceLive_ = false;
    int refused_ = 0;
    bool trace_ = false;
};

}  // namespace hostsim
