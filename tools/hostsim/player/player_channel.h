// The messages of a playback on their way to a loaded plug-in and the host's window: the channel
// of message_order.h that hostsim plays through.
#pragma once

#include "host_window.h"
#include "message_order.h"
#include "plugin_watch.h"

namespace hostsim {

class PlayerChannel final : public PluginChannel {
public:
    // `plugin` may be replaced by a new build meanwhile: the messages go to whichever is loaded.
    PlayerChannel(LoadedPlugin& plugin, HostWindow& window) : plugin_(plugin), window_(window) {}

    ResultCode CreateInstance() override { return plugin_.host->CreateInstance(); }
    ResultCode Send(FourCharCode code, void* record, const char* detail) override {
        return plugin_.host->SendToHandler(code, record, detail);
    }
    TargetWindow Window() const override;
    void Pump() override { window_.Pump(); }

private:
    LoadedPlugin& plugin_;
    HostWindow& window_;
};

}  // namespace hostsim
