// The processor as the host left it: every call into the plug-in, in every check, goes through
// the stub that notes the registers and control words that a function is to keep (plugin_host/call_stub.h),
// and the guard keeps what any call left changed (call_guard.h). This check sends every message
// once more, so that each is watched whichever checks ran before it in this process, and tells
// what all of them changed.
#include "checks.h"
#include "text_format/text_format.h"

namespace hostsim {

using text_format::Grouped;
using text_format::Joined;

namespace {

// Every message of the protocol, as a host sends them while it plays, but "setp": the check of
// every message (handler.answers) sends that one early, and what a plug-in does on it is that
// check's to tell, not this one's again.
void EveryMessage(const Instance& instance, HWND window) {
    uint32_t stamp = 0;
    const auto render = [&] {
        instance.Render(&SampleRender(stamp / 11), stamp);
        stamp += 11;
    };
    instance.Show(window, InnerRect);
    instance.Play();
    render();
    instance.Send(CodeNull);
    instance.Send(CodeVupd);
    instance.Play(true, true, CodeCtrk);
    render();
    instance.Send(CodeVpau);
    instance.Send(CodeVunp);
    instance.Render(nullptr, stamp);
    instance.Send(CodeVon);
    instance.Send(CodeVoff);
    instance.Send(CodeVevt);
    instance.Show(window, OtherRect, CodeSwin);
    render();
    instance.Send(CodeVstp);
    instance.Send(CodeHide);
    render();
}

}  // namespace

CheckOutcome CheckCpuPreserved(CheckContext& context) {
    ProbeHost& host = context.host;
    if (!host.Entry()) return NotRun("the DLL has no JukoraPluginMain");
    host.SendEntry(CodeClr, nullptr);
    if (host.Handler()) {
        const Instance instance{&context, host.CreateInstance()};
        if (instance.ref) {
            EveryMessage(instance, context.FirstWindow().Handle());
            instance.Clear();
        }
        host.Send(nullptr, CodeClr);
    }
    const CallGuard& guard = host.Guard();
    const std::string calls =
        Grouped(guard.CallsWatched()) + (guard.CallsWatched() == 1 ? " call" : " calls");
    if (!guard.ProcessorFindings().empty())
        return Failed(Joined(guard.ProcessorFindings(), "; ") + "; " +
                      Grouped(guard.CallsThatChangedIt()) + " of the " + calls +
                      " watched in this process left the processor changed, and the host's "
                      "values were put back after each");
    return Passed(calls +
                  " of the entry and the handler, this check's and those of the checks before it "
                  "in this process, left EBX, ESI, EDI and EBP, the direction flag, the x87 "
                  "control word and its empty stack, and MXCSR as they found them");
}

}  // namespace hostsim
