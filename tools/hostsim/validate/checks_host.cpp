// The host's world as the host left it: its window after every message, and its thread and
// process after every check. Each check plays every message of the protocol to an instance in a
// window of its own, the host's message loop run after each, with everything read before and
// after every call (an own run of the HostWatch, host_watch.h); and it tells as well what the
// watch found around the checks before it in the same process, where the plug-in's imports or
// the reading after the check saw a change.
#include "checks.h"
#include "host_watch.h"
#include "plugin_probe/resource_watch.h"
#include "text_format/text_format.h"

namespace hostsim {

using text_format::Grouped;
using text_format::Joined;

namespace {

// How long the host's loop runs after the messages at which a plug-in starts or stops its
// work: long enough for a timer of 50 ms to come at least once.
constexpr DWORD LoopMilliseconds = 60;

// The place of the checks' own window, below the others.
constexpr int OwnWindowX = 60;
constexpr int OwnWindowY = 60 + WindowHeight + 20;

// The findings of one kind, as the report has them: the first few, and how many more.
std::string FindingsText(const std::vector<std::string>& findings) {
    constexpr size_t Told = 6;
    std::vector<std::string> told(
        findings.begin(),
        findings.begin() + static_cast<std::ptrdiff_t>(std::min(findings.size(), Told)));
    if (findings.size() > Told)
        told.push_back("and " + std::to_string(findings.size() - Told) + " more");
    return Joined(told, "; ");
}

// The host's message loop, until nothing waits and `milliseconds` have gone: what it dispatches
// is where a plug-in's timer procedure, subclass or hook runs, outside every message. A WM_TIMER
// of the host's window that the plug-in's imports did not show being set is its all the same,
// and a device context of the host's window taken now is painting outside a message.
void RunHostLoop(CheckContext& context, DWORD milliseconds) {
    HostWatch& watch = context.HostState();
    plugin_probe::ResourceWatch& resources = context.Watch();
    resources.ForgetDcRequests();
    const CallPoint after{false, watch.LastAnswered().target, watch.LastAnswered().code};
    const ULONGLONG end = GetTickCount64() + milliseconds;
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_TIMER && watch.IsHostWindow(message.hwnd)) {
                watch.Record(HostWatch::Area::Window, "timer",
                             "set a timer (id " + std::to_string(message.wParam) +
                                 ") on the host's window, whose WM_TIMER came " +
                                 watch.During(after));
                KillTimer(message.hwnd, message.wParam);
                continue;
            }
            DispatchMessageW(&message);
        }
        const ULONGLONG now = GetTickCount64();
        if (now >= end) break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    }
    for (const auto& request : resources.DcRequests())
        if (watch.IsHostWindow(request.window))
            watch.Record(HostWatch::Area::Window, "painted outside",
                         "painted the host's window outside a message, " + watch.During(after) +
                             " (" + request.function +
                             ", from a timer procedure, a window procedure or a thread of its "
                             "own)");
    resources.ForgetDcRequests();
}

// BeginPaint during a message: only the window's own procedure may call it, on WM_PAINT.
void NoteBeginPaint(CheckContext& context) {
    HostWatch& watch = context.HostState();
    plugin_probe::ResourceWatch& resources = context.Watch();
    for (const auto& request : resources.DcRequests())
        if (watch.IsHostWindow(request.window) && std::string(request.function) == "BeginPaint")
            watch.Record(HostWatch::Area::Window, "BeginPaint",
                         "painted the host's window with BeginPaint " +
                             watch.During(watch.LastAnswered()) +
                             ", which only the window's own procedure may call, on WM_PAINT: it "
                             "takes the region the host had to repaint");
    resources.ForgetDcRequests();
}

// What it wrote to standard output and error: the first write in words, the checks of the
// others by name.
std::string NotesText(const HostWatch& watch) {
    std::string first;
    std::vector<std::string> checks;
    for (const bool own : {true, false})
        for (const HostWatch::Finding& finding : watch.Findings()) {
            if (finding.area != HostWatch::Area::Output || finding.ownRun != own) continue;
            if (first.empty())
                first = finding.what;
            else if (!own && finding.check < AllChecks().size())
                checks.push_back(AllChecks()[finding.check].name);
        }
    if (first.empty()) return {};
    std::string text = "; noted, which is no fault: it " + first;
    constexpr size_t Named = 4;
    if (!checks.empty()) {
        const size_t more = checks.size() > Named ? checks.size() - Named : 0;
        checks.resize(std::min(checks.size(), Named));
        text +=
            "; and so in " + Joined(checks) +
            (more ? " and " + std::to_string(more) + (more == 1 ? " more check" : " more checks")
                  : std::string());
    }
    return text;
}

struct OwnRun {
    size_t messages = 0;
    std::string noInstance;  // why there was no instance; empty when there was one
};

// Every message of the protocol, in the order a host sends them, to a fresh instance in a
// window of the check's own, the host's loop run after each (for `wait` milliseconds after those
// at which a plug-in starts or stops its work); everything the HostWatch reads, read around every
// call.
OwnRun PlayWithOwnWindow(CheckContext& context, DWORD wait) {
    HostWatch& watch = context.HostState();
    PaintWindow window(OwnWindowX, OwnWindowY, WindowWidth, WindowHeight, L"hostsim --validate");
    watch.AddWindow(window.Handle());
    context.Watch().ForgetDcRequests();
    watch.BeginOwnRun();
    OwnRun run;
    const auto after = [&](DWORD milliseconds) {
        ++run.messages;
        NoteBeginPaint(context);
        RunHostLoop(context, milliseconds);
    };
    ResultCode created = ResultOk;
    const Instance instance{&context, context.host.CreateInstance(&created)};
    after(0);
    if (!instance.ref) {
        run.noInstance = NoInstance(created);
    } else {
        uint32_t stamp = 0;
        const auto frames = [&](size_t count) {
            for (size_t frame = 0; frame < count; ++frame) {
                instance.Render(&SampleRender(frame), stamp += 11);
                after(0);
                instance.Send(CodeNull);
                after(0);
            }
        };
        instance.Show(window.Handle(), InnerRect);
        after(wait);
        instance.Play();
        after(0);
        frames(6);
        instance.Send(CodeVupd);
        after(0);
        frames(6);
        instance.Play(true, false, CodeCtrk);
        after(0);
        for (const FourCharCode code : {CodeVpau, CodeNull, CodeVunp}) {
            instance.Send(code);
            after(0);
        }
        instance.Show(window.Handle(), OtherRect, CodeSwin);
        after(0);
        frames(4);
        after(wait);
        for (const FourCharCode code : {CodeSetp, CodeVon, CodeVoff, CodeVevt, CodeVstp}) {
            instance.Send(code);
            after(0);
        }
        instance.Send(CodeHide);
        after(wait);
        instance.Send(CodeVupd);
        after(0);
        instance.Clear();
        after(wait);
    }
    // Invalidating the window once is the plug-in's to do; on every frame it makes the host
    // repaint its window at the pace of the frames.
    const size_t renders = watch.OwnRenders();
    const size_t invalidating = watch.OwnInvalidatingRenders();
    if (invalidating >= 2 && invalidating * 2 > renders)
        watch.Record(HostWatch::Area::Window, "invalidated",
                     "invalidated the host's window during " + Grouped(invalidating) + " of " +
                         Grouped(renders) + " \"vrnd\"" +
                         (watch.InvalidatingFunctions().empty()
                              ? std::string()
                              : " (" + Joined(watch.InvalidatingFunctions()) + ")") +
                         ", which makes the host repaint it on every frame");
    watch.EndOwnRun();
    watch.RemoveWindow(window.Handle());
    return run;
}

}  // namespace

CheckOutcome CheckHostWindow(CheckContext& context) {
    if (auto skip = WithoutHandler(context)) return *skip;
    const OwnRun run = PlayWithOwnWindow(context, LoopMilliseconds);
    if (!run.noInstance.empty()) return Failed(run.noInstance);
    const std::vector<std::string> findings =
        context.HostState().FindingsOf(HostWatch::Area::Window);
    if (!findings.empty()) return Failed(FindingsText(findings));
    return Passed(
        Grouped(run.messages) +
        " messages of every kind to an instance in a window of its own, the host's message loop "
        "run after each, and the checks before it: the windows kept their procedure, styles, "
        "text, user data, class background, parent, place and visibility, got no child window, "
        "timer, hook or mouse capture, were invalidated on no frame, and were painted only "
        "during messages and never with BeginPaint");
}

CheckOutcome CheckHostProcess(CheckContext& context) {
    if (auto skip = WithoutHandler(context)) return *skip;
    // What the host's loop would start, the window's check has waited for.
    const OwnRun run = PlayWithOwnWindow(context, 0);
    if (!run.noInstance.empty()) return Failed(run.noInstance);
    HostWatch& watch = context.HostState();
    const std::vector<std::string> findings = watch.FindingsOf(HostWatch::Area::Process);
    const std::string noted = NotesText(watch);
    if (!findings.empty()) return Failed(FindingsText(findings) + noted);
    return Passed(Grouped(run.messages) +
                  " messages of every kind to an instance, and the checks before it: the current "
                  "folder, the environment, the priorities of the thread and the process, the "
                  "thread's COM apartment, the error modes and the unhandled-exception filter "
                  "as the host had them, and no message left in its queue" +
                  noted);
}

}  // namespace hostsim
