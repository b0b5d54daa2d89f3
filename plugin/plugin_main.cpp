// The library's way in: JukoraPluginMain, and the registration of the "Tinctorama" visualizer.
// Nothing here keeps state between calls; every message lives in the caller's stack frame.
#include <type_traits>

#include <windows.h>

#include "host_interface.h"
#include "visual_handler.h"
#include "zero_fill.h"

extern "C" ResultCode JUKORA_CALL JukoraPluginMain(FourCharCode code, void* record);
static_assert(std::is_same_v<decltype(&JukoraPluginMain), PluginMainProc>);
static_assert(std::is_same_v<decltype(&HandleVisualMessage), VisualHandlerProc>);

namespace {

constexpr char DisplayName[] = "Tinctorama";
static_assert(sizeof(DisplayName) - 1 <= DisplayNameCapacity);

constexpr FourCharCode PluginCode = MakeFourCharCode("????");
static_assert(PluginCode == 0x3F3F3F3F);
// Every message record that the plug-in sends is a RegistrationMessage, so the header always
// announces that size.
constexpr uint32_t SentRecordSize = sizeof(RegistrationMessage);
constexpr int32_t VisualRegistrationSize = sizeof(VisualRegistration);

ResultCode CallHost(uint32_t hostCookie, HostProc hostProc, FourCharCode code, uint32_t majorNumber,
                    uint32_t minorNumber, HostMessageHeader* message) {
    message->majorNumber = majorNumber;
    message->minorNumber = minorNumber;
    message->recordSize = SentRecordSize;
    return hostProc(hostCookie, code, message);
}

ResultCode SendRegistration(uint32_t hostCookie, HostProc hostProc, RegistrationMessage* message) {
    return CallHost(hostCookie, hostProc, CodeRvis, RegistrationMajorNumber,
                    RegistrationMinorNumber, &message->header);
}

ResultCode RegisterWithHost(const PluginInitInfo* info) {
    RegistrationMessage message;
    VisualRegistration& registration = message.registration;
    ZeroFill(&registration, VisualRegistrationSize);

    const auto nameLength = static_cast<uint8_t>(lstrlenA(DisplayName));
    registration.displayNameLength = nameLength;
    for (int index = 0; index < nameLength; ++index) {
        registration.displayName[index] = DisplayName[index];
    }
    registration.optionBits = 0x28;
    registration.pluginCode = PluginCode;
    registration.versionBytes[0] = 1;
    registration.versionBytes[1] = 0;
    registration.versionBytes[2] = 0x80;
    registration.versionBytes[3] = 0;
    registration.visualHandler = HandleVisualMessage;
    registration.handlerValue = 0;
    registration.allOnesWord = 0xFFFFFFFFu;
    registration.countA = 2;
    registration.countB = 2;
    registration.minExtentA = 64;
    registration.minExtentB = 64;
    registration.maxExtentA = 0x7FFF;
    registration.maxExtentB = 0x7FFF;
    // zeroWordA to zeroWordC and the reserved bytes keep the zeros of the fill.
    return SendRegistration(info->hostCookie, info->hostProc, &message);
}

}  // namespace

ResultCode JUKORA_CALL JukoraPluginMain(FourCharCode code, void* record) {
    if (code == CodeInit) {
        // Without its record there is no host procedure to register with.
        if (record == nullptr) {
            return ResultUnhandled;
        }
        return RegisterWithHost(static_cast<const PluginInitInfo*>(record));
    }
    if (code == CodeClr) {
        return ResultOk;
    }
    return ResultUnhandled;
}
