// The calling convention of the entry and of the handler it registers, as the stub that calls
// them sees it (plugin_host/call_stub.h).
#include "checks.h"
#include "plugin_host/call_stub.h"
#include "text_format/text_format.h"

namespace hostsim {

namespace {

std::string SlipText(const char* who, const CallGuard::Slip& slip, int arguments) {
    return plugin_host::SlipText(who, slip.code, slip.removed, arguments);
}

}  // namespace

CheckOutcome CheckEntryConvention(CheckContext& context) {
    ProbeHost& host = context.host;
    if (!host.Entry()) return NotRun("the DLL has no JukoraPluginMain");
    // One function for every code: "clr " is safe to send at any time.
    host.SendEntry(CodeClr, nullptr);
    std::string called = "the entry's \"clr \"";
    if (host.Handler()) {
        void* instance = host.CreateInstance();
        if (instance) host.Send(instance, CodeClr);
        called +=
            instance ? " and the handler's \"init\" and \"clr \"" : " and the handler's \"init\"";
    } else {
        called += " (no handler to call: " + host.NoHandlerReason() + ")";
    }
    std::vector<std::string> slips;
    if (host.EntrySlip().removed != 0)
        slips.push_back(SlipText("the entry", host.EntrySlip(), plugin_host::EntryArguments));
    if (host.HandlerSlip().removed != 0)
        slips.push_back(SlipText("the handler", host.HandlerSlip(), plugin_host::HandlerArguments));
    if (!slips.empty()) return Failed(text_format::Joined(slips, "; "));
    return Passed(called + " returned with the stack as they were called: __cdecl");
}

}  // namespace hostsim
