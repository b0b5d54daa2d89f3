#include "host_double.h"

#include <cstring>

namespace tintvis_test {
namespace {

RegistrationCapture* activeCapture = nullptr;
int strayCalls = 0;

ResultCode JUKORA_CALL RecordingHostProc(uint32_t hostCookie, FourCharCode code,
                                         HostMessageHeader* message) {
    if (activeCapture == nullptr) {
        ++strayCalls;
        return ResultUnhandled;
    }
    HostCall call{hostCookie, code, message, {}};
    if (message != nullptr) {
        std::memcpy(&call.record, message, sizeof call.record);
    }
    activeCapture->calls.push_back(call);
    return activeCapture->answer;
}

}  // namespace

ResultCode RegistrationCapture::RunEntryInit(PluginMainProc pluginMain, uint32_t hostCookie) {
    // The bytes that the plug-in is not to read carry a pattern, not zeros that could hide a
    // read of the wrong field.
    struct {
        PluginInitInfo info;
        uint8_t hostsOwnBytes[16];
    } record;
    std::memset(&record, 0x5A, sizeof record);
    record.info.hostCookie = hostCookie;
    record.info.hostProc = RecordingHostProc;

    activeCapture = this;
    const ResultCode result = pluginMain(CodeInit, &record.info);
    activeCapture = nullptr;
    return result;
}

VisualHandlerProc RegistrationCapture::LastHandler() const {
    return calls.empty() ? nullptr : calls.back().record.registration.visualHandler;
}

HostProc HostProcedure() { return RecordingHostProc; }

int StrayHostCalls() { return strayCalls; }

}  // namespace tintvis_test
