// Resources over a soak of playback: no heap allocation after "init", every block of "init"
// given back by "clr ", every device context released before its call returns and every GDI
// object deleted by "clr " at the latest. What the plug-in takes is counted through its own
// imports (plugin_probe's ResourceWatch), so only its own calls count.
#include <algorithm>
#include <cstdlib>
#include <functional>

#include "checks.h"
#include "plugin_probe/resource_watch.h"
#include "text_format/text_format.h"

namespace hostsim {

using text_format::Grouped;
using text_format::Quoted;
using text_format::SizeText;

namespace {

using plugin_probe::ImportCalls;
using plugin_probe::ResourceKind;
using plugin_probe::ResourceWatch;

// The calls of the imports of `kind`, "malloc 312, free 312", those never called left out.
std::string CallsOf(const ResourceWatch& watch, ResourceKind kind) {
    std::string text;
    for (const ImportCalls& calls : watch.Calls(kind))
        if (calls.calls != 0)
            text += (text.empty() ? "" : ", ") + calls.function + " " + Grouped(calls.calls);
    return text.empty() ? "no calls" : text;
}

// A playback of `frames` frames to `instance` in `window`, as a host plays a long track: "vrnd"
// and "null" each frame; now and then a repaint, a change of track, a pause, a move to another
// rectangle, the window hidden and given back. `after` runs after every message with its code.
// Returns the number of messages sent.
size_t Soak(const Instance& instance, HWND window, size_t frames,
            const std::function<void(FourCharCode)>& after) {
    size_t sent = 0;
    // Counts the message and runs `after` only once the call has returned, so a tally read there
    // shows what the whole message left behind.
    const auto send = [&](FourCharCode code, auto&& call) {
        call();
        ++sent;
        after(code);
    };
    send(CodeShow, [&] { instance.Show(window, InnerRect); });
    send(CodeVply, [&] { instance.Play(); });
    // The rarer messages come at fixed frames: a change of track at 200, 600 and 1,000, a pause at
    // 300, 800 and 1,300, the other rectangle from 700 until the show at 1,500. `frames` must be
    // above 1,700 for each branch, the move back at frame 1,700 included, to run at least once.
    for (size_t frame = 0; frame < frames; ++frame) {
        const auto stamp = static_cast<uint32_t>(frame * 11);
        send(CodeVrnd, [&] { instance.Render(&SampleRender(frame), stamp); });
        send(CodeNull, [&] { instance.Send(CodeNull); });
        if (frame % 50 == 25) send(CodeVupd, [&] { instance.Send(CodeVupd); });
        // The second argument alternates from one change of track to the next: true at frames 200
        // and 1,000, false at 600 and 1,400.
        if (frame % 400 == 200)
            send(CodeCtrk, [&] { instance.Play(true, frame % 800 == 200, CodeCtrk); });
        if (frame % 500 == 300) {
            // The "null" between the two lets the idle message reach a paused instance too.
            send(CodeVpau, [&] { instance.Send(CodeVpau); });
            send(CodeNull, [&] { instance.Send(CodeNull); });
            send(CodeVunp, [&] { instance.Send(CodeVunp); });
        }
        if (frame % 1000 == 700)
            send(CodeSwin, [&] {
                instance.Show(window, frame % 2000 == 700 ? OtherRect : InnerRect, CodeSwin);
            });
        if (frame % 2000 == 1500) {
            // The repaint is sent while the window is hidden; the show after it puts the instance
            // back to InnerRect, whatever rectangle it had before.
            send(CodeHide, [&] { instance.Send(CodeHide); });
            send(CodeVupd, [&] { instance.Send(CodeVupd); });
            send(CodeShow, [&] { instance.Show(window, InnerRect); });
        }
    }
    // The instance is stopped and hidden but not cleared, so the caller can still read its tallies
    // before "clr " changes them.
    send(CodeVstp, [&] { instance.Send(CodeVstp); });
    send(CodeHide, [&] { instance.Send(CodeHide); });
    // For 100 frames this is 206: the show and the play, 200 for the frames, two repaints at
    // frames 25 and 75, then the stop and the hide.
    return sent;
}

// The first message after which a count had grown: its code and number in the soak.
struct FirstGrowth {
    size_t number = 0;  // 0: none yet
    FourCharCode code = 0;
    // Later calls change nothing once a number is held. Message numbers must start at 1, since 0
    // stands for none, so callers count up before they call this.
    void Note(size_t messageNumber, FourCharCode messageCode) {
        if (number != 0) return;
        number = messageNumber;
        code = messageCode;
    }
    std::string Text() const {
        return Quoted(code) + " (message " + Grouped(number) + " of the soak)";
    }
};

}  // namespace

// Tallies "init" on its own, starts the watch afresh and then soaks the instance. The verdict
// rests on blocks taken, not on blocks outstanding, so an allocation freed within the same message
// still fails the check.
CheckOutcome CheckResourcesHeap(CheckContext& context) {
    if (auto skip = WithoutHandler(context)) return *skip;
    ResourceWatch& watch = context.Watch();
    watch.Clear();
    ResultCode created = ResultOk;
    const Instance instance{&context, context.host.CreateInstance(&created)};
    if (!instance.ref) return Failed(NoInstance(created));
    // Read before the second Clear(), which starts the tally again so that the soak is judged
    // without the blocks of "init".
    const size_t byInit = watch.Tally(ResourceKind::HeapBlock).taken;
    watch.Clear();
    FirstGrowth first;
    size_t number = 0;
    const size_t frames = context.settings.soakFrames;
    const size_t sent =
        Soak(instance, context.FirstWindow().Handle(), frames, [&](FourCharCode code) {
            ++number;
            // The tally runs on through the soak, so this holds for each message after the first
            // growth as well; Note() keeps the earliest.
            if (watch.Tally(ResourceKind::HeapBlock).taken != 0) first.Note(number, code);
        });
    // Tally and calls are taken before "clr ", so whatever it allocates or frees stays out of the
    // verdict and the text.
    const size_t allocations = watch.Tally(ResourceKind::HeapBlock).taken;
    const std::string calls = CallsOf(watch, ResourceKind::HeapBlock);
    instance.Clear();
    if (allocations != 0)
        return Failed(Grouped(allocations) + " heap allocations over " + Grouped(frames) +
                      " frames (" + Grouped(sent) + " messages), the first on " + first.Text() +
                      ": " + calls);
    return Passed("no heap allocation over " + Grouped(frames) + " frames (" + Grouped(sent) +
                  " messages); \"init\" took " + Grouped(byInit) +
                  (byInit == 1 ? " block" : " blocks"));
}

// Makes, plays and clears one instance after another and compares the outstanding blocks around
// each cycle. The watch is cleared just once, so counts are differences from the start of a cycle,
// while the calls listed in the result cover all cycles so far.
CheckOutcome CheckResourcesInstanceMemory(CheckContext& context) {
    if (auto skip = WithoutHandler(context)) return *skip;
    ResourceWatch& watch = context.Watch();
    watch.Clear();
    const HWND window = context.FirstWindow().Handle();
    const size_t cycles = context.settings.instanceCycles;
    size_t takenByInit = 0;
    size_t bytesByInit = 0;
    for (size_t cycle = 1; cycle <= cycles; ++cycle) {
        const long before = watch.Tally(ResourceKind::HeapBlock).Outstanding();
        const size_t takenBefore = watch.Tally(ResourceKind::HeapBlock).taken;
        const size_t bytesBefore = watch.HeldBytes();
        ResultCode created = ResultOk;
        const Instance instance{&context, context.host.CreateInstance(&created)};
        if (!instance.ref)
            return Failed("at instance " + Grouped(cycle) + " of " + Grouped(cycles) + ", " +
                          NoInstance(created));
        if (cycle == 1) {
            takenByInit = watch.Tally(ResourceKind::HeapBlock).taken - takenBefore;
            // The subtraction is unsigned, so std::min keeps it from wrapping: 100 bytes before
            // and 300 now give 200, but 500 before and 300 now give 300 - 300 = 0.
            bytesByInit = watch.HeldBytes() - std::min(bytesBefore, watch.HeldBytes());
        }
        instance.Show(window, InnerRect);
        instance.Play();
        for (uint32_t frame = 0; frame < 10; ++frame) {
            instance.Render(&SampleRender(frame), frame * 11);
            instance.Send(CodeNull);
        }
        instance.Send(CodeHide);
        instance.Clear();
        // Above zero, blocks of this instance are still taken; below zero, more was given back
        // than it took. With 7 outstanding before and 9 after, `kept` is 2.
        const long kept = watch.Tally(ResourceKind::HeapBlock).Outstanding() - before;
        const size_t bytesKept = watch.HeldBytes() - std::min(bytesBefore, watch.HeldBytes());
        // The block count alone decides; the bytes only add detail to the text. The first
        // unbalanced cycle ends the check.
        if (kept != 0)
            return Failed("after \"clr \" " + Grouped(cycle) + " of " + Grouped(cycles) + ", " +
                          std::to_string(kept) + (kept == 1 || kept == -1 ? " block" : " blocks") +
                          " of the instance " +
                          (kept > 0 ? "still taken (" + SizeText(bytesKept) + " an instance)"
                                    : std::string("given back more than once")) +
                          ": " + CallsOf(watch, ResourceKind::HeapBlock));
    }
    return Passed(Grouped(cycles) + " instances made and cleared: each \"init\" took " +
                  Grouped(takenByInit) + (takenByInit == 1 ? " block" : " blocks") + " (" +
                  SizeText(bytesByInit) + " an instance) and its \"clr \" gave back all it held (" +
                  CallsOf(watch, ResourceKind::HeapBlock) + ")");
}

// Applies two rules over one soak: a device context may not outlive the message that took it,
// while GDI objects may be held between messages and are judged only after "clr ".
CheckOutcome CheckResourcesGdi(CheckContext& context) {
    if (auto skip = WithoutHandler(context)) return *skip;
    ResourceWatch& watch = context.Watch();
    watch.Clear();
    // Taken before "init", so objects created there count as held and must be gone after "clr "
    // too.
    const long objectsBefore = watch.Tally(ResourceKind::GdiObject).Outstanding();
    ResultCode created = ResultOk;
    const Instance instance{&context, context.host.CreateInstance(&created)};
    if (!instance.ref) return Failed(NoInstance(created));
    FirstGrowth contextKept;
    long mostObjectsHeld = 0;
    size_t number = 0;
    const size_t frames = context.settings.soakFrames;
    const size_t sent =
        Soak(instance, context.FirstWindow().Handle(), frames, [&](FourCharCode code) {
            ++number;
            if (watch.Tally(ResourceKind::WindowDc).Outstanding() != 0)
                contextKept.Note(number, code);
            // Sampled between messages, so an object created and deleted within one call does not
            // raise the peak. It starts at 0 and so cannot end below that.
            mostObjectsHeld =
                std::max(mostObjectsHeld,
                         watch.Tally(ResourceKind::GdiObject).Outstanding() - objectsBefore);
        });
    instance.Clear();
    // Only adds to the text: a context kept past one message and released during a later one still
    // fails, with 0 left here.
    const long contextsLeft = watch.Tally(ResourceKind::WindowDc).Outstanding();
    const long objectsLeft = watch.Tally(ResourceKind::GdiObject).Outstanding() - objectsBefore;
    std::vector<std::string> faults;
    if (contextKept.number != 0)
        faults.push_back("a device context was still taken when " + contextKept.Text() +
                         " returned; " + std::to_string(contextsLeft) +
                         " still taken after \"clr \" (" + CallsOf(watch, ResourceKind::WindowDc) +
                         ")");
    // The sign picks the wording and std::abs the number: -2 reads as 2 objects deleted that it
    // had not created.
    if (objectsLeft != 0)
        faults.push_back(
            Grouped(static_cast<uint64_t>(std::abs(objectsLeft))) + " GDI objects " +
            (objectsLeft > 0 ? "created and not deleted" : "deleted that it had not created") +
            " after \"clr \" (" + CallsOf(watch, ResourceKind::GdiObject) + ")");
    // Refused requests are a fault of their own, even when everything granted was given back.
    const size_t refusedContexts = watch.Tally(ResourceKind::WindowDc).failed;
    const size_t refusedObjects = watch.Tally(ResourceKind::GdiObject).failed;
    if (refusedContexts + refusedObjects != 0)
        faults.push_back(
            "the system refused " +
            (refusedContexts != 0 ? Grouped(refusedContexts) + " device contexts" : std::string()) +
            (refusedContexts != 0 && refusedObjects != 0 ? " and " : "") +
            (refusedObjects != 0 ? Grouped(refusedObjects) + " GDI objects" : std::string()) +
            ", as it does once a process holds all it may");
    // All faults are reported together, so a kept context does not hide a leaked object.
    if (!faults.empty()) {
        std::string text;
        for (const std::string& fault : faults) text += (text.empty() ? "" : "; ") + fault;
        return Failed(text + " over " + Grouped(frames) + " frames");
    }
    // Totals since the watch was cleared at the top, so "init" and "clr " are counted as well as
    // the soak.
    const size_t contexts = watch.Tally(ResourceKind::WindowDc).taken;
    const size_t objects = watch.Tally(ResourceKind::GdiObject).taken;
    return Passed(Grouped(frames) + " frames (" + Grouped(sent) +
                  " messages): " + Grouped(contexts) +
                  " device contexts taken, each released before its call returned; " +
                  Grouped(objects) + " GDI objects created, all deleted by \"clr \" (at most " +
                  std::to_string(mostObjectsHeld) + " held between calls)");
}

}  // namespace hostsim
