// The plug-in's own threads and the host's world: a window's device context taken on a thread of
// the plug-in's, or a call of the host procedure from one, is named as such, with where that
// thread was started, rather than left to show as a repaint that comes at the wrong time or a
// host that is called while it is busy elsewhere.
#include <algorithm>
#include <map>

#include "checks.h"
#include "plugin_probe/resource_watch.h"
#include "text_format/text_format.h"
#include "thread_census.h"

namespace hostsim {

using text_format::Hex;
using text_format::Joined;
using text_format::Quoted;

namespace {

// What the threads of the plug-in's did: for each thread (by its id), where it was started and
// what it did, each told once.
struct ThreadDoings {
    std::map<DWORD, uint32_t> starts;
    std::map<DWORD, std::vector<std::string>> doings;
    bool painted = false;
    bool called = false;

    void Add(DWORD thread, uint32_t start, std::string what) {
        if (start != 0 || !starts.count(thread)) starts[thread] = start;
        std::vector<std::string>& list = doings[thread];
        if (std::find(list.begin(), list.end(), what) == list.end()) list.push_back(what);
    }
};

std::string WindowName(HWND window, HWND given) {
    if (!window) return "the screen";
    if (window == given) return "the host's window";
    return "a window the host did not give (" +
           Hex(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window))) + ")";
}

std::string DuringText(const ProbeHost::ThreadCall& call) {
    switch (call.during) {
        case MessageTarget::Entry:
            return "while the host's thread waited on the entry's " + Quoted(call.duringCode);
        case MessageTarget::Handler:
            return "while the host's thread waited on the handler's " + Quoted(call.duringCode);
        case MessageTarget::Loading:
        case MessageTarget::Unloading:
            return "while the DLL was being loaded or unloaded";
        case MessageTarget::None:
            break;
    }
    return "between the host's messages";
}

// Collects what the other threads did so far, resolving where each was started while it may
// still run.
void Collect(CheckContext& context, HWND given, ThreadDoings& seen) {
    for (const auto& request : context.Watch().DcRequestsOfOtherThreads()) {
        seen.Add(request.thread, StartAddressOfThread(request.thread),
                 "took a device context of " + WindowName(request.window, given) + " (" +
                     request.function + ")");
        seen.painted = true;
    }
    for (const ProbeHost::ThreadCall& call : context.host.ThreadCalls()) {
        seen.Add(call.call.thread, call.threadStart,
                 "called the host procedure (" + Quoted(call.call.code) + ") " + DuringText(call));
        seen.called = true;
    }
    context.Watch().ForgetDcRequests();
    context.host.ForgetThreadCalls();
}

}  // namespace

CheckOutcome CheckHandlerOwnThreads(CheckContext& context) {
    if (auto skip = WithoutHandler(context)) return *skip;
    // Long enough for a thread that works on a timer of its own to have done so a few times.
    constexpr DWORD IdleMilliseconds = 60;
    constexpr uint32_t Frames = 30;
    ThreadDoings seen;
    plugin_probe::ResourceWatch& watch = context.Watch();
    watch.Clear();
    context.host.ForgetThreadCalls();
    ResultCode created = ResultOk;
    const Instance instance{&context, context.host.CreateInstance(&created)};
    if (!instance.ref) return Failed(NoInstance(created));
    PaintWindow& window = context.FirstWindow();
    const HWND given = window.Handle();
    instance.Show(given, InnerRect);
    instance.Play();
    for (uint32_t frame = 0; frame < Frames; ++frame) {
        instance.Render(&SampleRender(frame), frame * 11);
        instance.Send(CodeNull);
        if (frame % 10 == 9) Sleep(IdleMilliseconds / 3);
    }
    instance.Send(CodeVupd);
    instance.Show(given, OtherRect, CodeSwin);
    instance.Send(CodeVpau);
    instance.Send(CodeVunp);
    instance.Send(CodeVstp);
    Sleep(IdleMilliseconds);
    Collect(context, given, seen);
    instance.Send(CodeHide);
    instance.Clear();
    Collect(context, given, seen);
    if (seen.doings.empty())
        return Passed("one instance played " + std::to_string(Frames) +
                      " frames and was cleared: no thread but the host's took a device context "
                      "or called the host");
    std::vector<std::string> faults;
    for (const auto& [thread, doings] : seen.doings) {
        const uint32_t start = seen.starts[thread];
        faults.push_back("a thread of its own (" +
                         (start != 0
                              ? "started at " + context.host.Locate(start)
                              : "thread " + std::to_string(thread) + ", which has ended since") +
                         ") " + Joined(doings, ", and "));
    }
    std::vector<std::string> why;
    if (seen.painted)
        why.push_back("a plug-in paints on the host's thread, within the message the host sent");
    if (seen.called)
        why.push_back("the host is called by the entry's \"init\" alone, on the host's thread");
    return Failed(Joined(faults, "; ") + ": " + Joined(why, ", and "));
}

}  // namespace hostsim
