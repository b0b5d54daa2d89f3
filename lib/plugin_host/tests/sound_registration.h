// A registration as the protocol's table fills it, as the host records its call: for the tests of
// the registration's report and of its rules.
#pragma once

#include <cstring>

#include "plugin/host_interface.h"
#include "plugin_host/host_call.h"

namespace plugin_host_test {

inline ResultCode JUKORA_CALL SomeHandler(FourCharCode, void*, void*) { return ResultOk; }

inline plugin_host::HostCall SoundRegistration() {
    plugin_host::HostCall call;
    call.code = CodeRvis;
    call.hadRecord = true;
    call.duringEntryInit = true;
    call.recordSize = 124;
    RegistrationMessage& m = call.message;
    m.header = {10, 5, 124};
    VisualRegistration& r = m.registration;
    r.displayNameLength = 10;
    std::memcpy(r.displayName, "Tinctorama", 10);
    r.optionBits = 0x28;
    r.pluginCode = 0x3F3F3F3F;
    r.versionBytes[0] = 1;
    r.versionBytes[2] = 0x80;
    r.visualHandler = &SomeHandler;
    r.allOnesWord = 0xFFFFFFFF;
    r.countA = r.countB = 2;
    r.minExtentA = r.minExtentB = 64;
    r.maxExtentA = r.maxExtentB = 32767;
    return call;
}

}  // namespace plugin_host_test
