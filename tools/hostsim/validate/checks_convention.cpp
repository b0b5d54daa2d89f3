// The calling convention of the entry and of the handler it registers, as the stub that calls
// them sees it (call_stub.h).
#include "checks.h"
#include "text_format/text_format.h"

namespace hostsim {

using text_format::Quoted;

namespace {

// What a slip of the stack pointer says of the function's declaration, which the protocol has
// __cdecl with `arguments` arguments of 4 bytes.
std::string SlipText(const char* who, const CallGuard::Slip& slip, int arguments) {
    const std::string code = Quoted(slip.code);
    if (slip.removed < 0)
        return std::string(who) + " returned from " + code + " with " +
               std::to_string(-slip.removed) + " bytes more on the stack than it was called with";
    const std::string taken = std::string(who) + " took " + std::to_string(slip.removed) +
                              " bytes off the stack as it returned from " + code +
                              ": it is declared ";
    const std::string cure = ", where the protocol calls it __cdecl, with " +
                             std::to_string(arguments) +
                             " arguments that the host takes off itself";
    if (slip.removed == 4 * arguments) return taken + "__stdcall" + cure;
    return taken + "__stdcall with " + std::to_string(slip.removed / 4) + " bytes of arguments" +
           " instead of " + std::to_string(4 * arguments) + cure;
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
    if (host.EntrySlip().removed != 0) slips.push_back(SlipText("the entry", host.EntrySlip(), 2));
    if (host.HandlerSlip().removed != 0)
        slips.push_back(SlipText("the handler", host.HandlerSlip(), 3));
    if (!slips.empty()) return Failed(text_format::Joined(slips, "; "));
    return Passed(called + " returned with the stack as they were called: __cdecl");
}

}  // namespace hostsim
