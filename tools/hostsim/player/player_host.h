// hostsim's player on the host side of the protocol (lib/plugin_host): what it adds is the
// checks before loading, one current instance, the count of refused answers, the answer to the
// registration by its rules (registration_rules.h), with tracing on every message printed with
// its answer, and the plug-in called on a thread of its own (plugin_thread.h) through the stub
// that watches the stack pointer, so that a function of the wrong calling convention or a
// message that does not answer in time harms nothing: the build gets nothing more, and says why.
#pragma once

#include <windows.h>

#include <string>

#include "plugin_host/answer_text.h"
#include "plugin/host_interface.h"
#include "plugin_host/call_stub.h"
#include "plugin_host/plugin_host.h"
#include "plugin_host/registration_report.h"
#include "plugin_host/registration_rules.h"
#include "plugin_thread.h"
#include "result/result.h"

namespace hostsim {

// How a build's calls went wrong, after which it is sent nothing more.
enum class PluginFault {
    None,
    WrongConvention,  // the entry or the handler took bytes off the stack: not __cdecl
    Hang,             // a message did not answer within the time-out
};

class PlayerHost : private plugin_host::HostObserver {
public:
    PlayerHost();
    // A build whose call hung stays loaded (plugin_thread.h).
    ~PlayerHost() override;
    PlayerHost(const PlayerHost&) = delete;
    PlayerHost& operator=(const PlayerHost&) = delete;

    void SetTrace(bool on) { trace_ = on; }
    // How long one message may take before the build counts as hung.
    void SetTimeout(double seconds) { timeoutSeconds_ = seconds; }

    // Loads the library, finds its entry and starts its thread, or says in one line what failed.
    // `named` is the file as the user named it, for the lines that name the plug-in (a private
    // copy's original); `path` when empty.
    result::Result<void> Load(const std::string& path, const std::string& named = "");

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

    // Whether, and how, the build's calls went wrong; from then on every message to it is
    // answered ResultUnhandled without a call, a trace or a count.
    PluginFault Fault() const { return fault_; }
    // One line that says what went wrong: the validator's for the calling convention ("the
    // handler took 12 bytes off the stack ..."), and for a hang the message, the plug-in and
    // the time-out ("\"Name\" (PATH) has not answered the handler's \"vrnd\" within 10 s: it
    // hangs"). Empty without a fault.
    const std::string& FaultLine() const { return faultLine_; }

private:
    // How the latest call into the plug-in went.
    enum class LastCall { Made, NotMade, TimedOut };

    void Answered(plugin_host::Recipient to, FourCharCode code, const char* detail,
                  ResultCode answer) override;
    void Called(const plugin_host::HostCall& call, ResultCode& answer) override;
    void Trace(const char* to, FourCharCode code, const char* detail,
               const std::string& answer) const;
    // A call of the entry or the handler on the build's thread, the fault noted.
    ResultCode Call(plugin_host::Recipient to, const void* function, FourCharCode code,
                    std::initializer_list<uint32_t> arguments);

    plugin_host::Host host_;
    PluginThread thread_;  // after the host: it ends before the library goes
    std::string named_;
    double timeoutSeconds_ = plugin_host::DefaultTimeoutSeconds;
    void* instance_ = nullptr;
    bool instanceLive_ = false;
    int refused_ = 0;
    bool trace_ = false;
    PluginFault fault_ = PluginFault::None;
    std::string faultLine_;
    LastCall lastCall_ = LastCall::Made;
};

}  // namespace hostsim
