#include "host_double.h"

#include <cstring>

#include "plugin_host/plugin_host.h"

namespace tintvis_test {
namespace {

// Keeps each call of the host procedure in the capture, with the first 124 bytes of its record
// as they are during the call.
class Recorder : public plugin_host::HostObserver {
public:
    explicit Recorder(RegistrationCapture& capture) : capture_(capture) {}

    void Called(const plugin_host::HostCall& call, ResultCode&) override {
        HostCall kept{call.hostCookie, call.code, call.recordAddress, {}};
        if (call.recordAddress != nullptr) {
            std::memcpy(&kept.record, call.recordAddress, sizeof kept.record);
        }
        capture_.calls.push_back(kept);
    }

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
    return calls.empty() ? nullptr : calls.back().record.registration.visualHandler;
}

HostProc HostProcedure() { return plugin_host::Host::Procedure(); }

int StrayHostCalls() { return plugin_host::UnclaimedCalls(); }

}  // namespace tintvis_test
