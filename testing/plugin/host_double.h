// The tests' host procedure (lib/plugin_host's) with a recorder of what the plug-in sends it.
#pragma once

#include <cstdint>
#include <vector>

#include "plugin/host_interface.h"
#include "plugin_host/host_call.h"

namespace tintvis_test {

// One call of the host procedure: its arguments and a copy of the record as far as its header
// says it reaches (at most the 124 bytes of the only record the plug-in sends), taken during the
// call.
using HostCall = plugin_host::HostCall;

// RunEntryInit sends the entry "init" with a PluginInitInfo whose hostProc is HostProcedure()
// and whose other bytes are a fixed pattern; while it runs, every call of that procedure is
// appended to `calls` and answered with `answer`. Calls outside RunEntryInit (the plug-in has no
// business making any) are counted by StrayHostCalls().
class RegistrationCapture {
public:
    ResultCode answer = ResultOk;
    std::vector<HostCall> calls;

    // Returns what JukoraPluginMain returned.
    ResultCode RunEntryInit(PluginMainProc pluginMain, uint32_t hostCookie = 0xC0DEF00Du);

    // The visual handler of the last registration received; null before one.
    VisualHandlerProc LastHandler() const;
};

// The procedure that RunEntryInit hands to the plug-in; also usable as the hostProc of a
// VisualInitInfo, so that a call from the handler would show up as a stray call.
HostProc HostProcedure();

// Calls of HostProcedure() that arrived while no RunEntryInit was running.
int StrayHostCalls();

}  // namespace tintvis_test
