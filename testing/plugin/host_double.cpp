#include "host_double.h"

#include "plugin_host/plugin_host.h"

namespace tintvis_test {
namespace {

// Keeps each call of the host procedure in the capture, with its record as it is during the call.
class Recorder : public plugin_host::HostObserver {
public:
    explicit Recorder(RegistrationCapture& capture) : capture_(capture) {}

    void Called(const HostCall& call, ResultCode&) override { capture_.calls.push_back(call); }

private:
    RegistrationCapture& capture_;
};

}  // namespace

ResultCode RegistrationCapture::RunEntryInit(PluginMainProc pluginMain, uint32_t hostCookie) {
    // The host lives only while the entry's "init" runs: every call of its procedure at another
    // time reaches no host, and so counts as stray.
    Recorder recorder(*this);
    plugin_host::Host host(&recorder);
    host.SetCookie(hostCookie);
    host.Attach(pluginMain);
    return host.SendEntryInit(answer);
}

VisualHandlerProc RegistrationCapture::LastHandler() const {
    return calls.empty() ? nullptr : calls.back().message.registration.visualHandler;
}

HostProc HostProcedure() { return plugin_host::Host::Procedure(); }

int StrayHostCalls() { return plugin_host::UnclaimedCalls(); }

}  // namespace tintvis_test
