// Robustness: instances that share nothing, a seeded random sequence of valid messages in any
// order, "init" when memory has run out, many instances at once, and an unload that leaves
// nothing of the plug-in running.
#include <algorithm>
#include <cstdio>
#include <set>

#include "checks.h"
#include "picture_compare.h"
#include "plugin_probe/resource_watch.h"
#include "seeded_random.h"
#include "thread_census.h"
#include "text_format/text_format.h"

namespace hostsim {

using text_format::Grouped;
using text_format::Joined;
using text_format::Quoted;

namespace {

using Random = SeededRandom;

// The codes a host sends to a live instance, "init" and "clr " aside.
const FourCharCode instanceCodes[] = {CodeShow, CodeSwin, CodeHide, CodeNull, CodeVrnd,
                                      CodeVupd, CodeVply, CodeCtrk, CodeVstp, CodeVpau,
                                      CodeVunp, CodeSetp, CodeVon,  CodeVoff, CodeVevt};

// Tells whether a code has a meaning of its own, so that a made-up code can be kept clear of
// "init", "clr " and the instance codes.
bool IsProtocolCode(FourCharCode code) {
    return code == CodeInit || code == CodeClr ||
           std::find(std::begin(instanceCodes), std::end(instanceCodes), code) !=
               std::end(instanceCodes);
}

// Gives an edge from 10 before the window to 10 past it: for an extent of 100, Below(121) yields 0
// to 120 and the result runs from -10 to 110.
int16_t Edge(Random& random, int extent) {
    return static_cast<int16_t>(static_cast<int>(random.Below(static_cast<uint32_t>(extent + 21))) -
                                10);
}

// A drawing rectangle: mostly one inside the window, at times an empty, inverted or enormous one.
HostRect RandomRect(Random& random) {
    // The four edges are drawn independently, so empty and inverted rectangles occur. From -32768
    // to 32767 the width is 65,535, which does not fit in 16 bits.
    if (random.Chance(10)) {
        const int16_t extremes[] = {-32768, -1, 0, 1, 32767};
        return {extremes[random.Below(5)], extremes[random.Below(5)], extremes[random.Below(5)],
                extremes[random.Below(5)]};
    }
    // The edges go in the order top, left, bottom, right. A braced list is evaluated from left to
    // right, so the draws come in a fixed order.
    HostRect rect{Edge(random, WindowHeight), Edge(random, WindowWidth), Edge(random, WindowHeight),
                  Edge(random, WindowWidth)};
    // Usually puts the edges in order: top 50 and bottom 20 become 20 and 50. Equal edges stay
    // equal, so an empty rectangle can come out of this path too.
    if (!random.Chance(15)) {
        if (rect.top > rect.bottom) std::swap(rect.top, rect.bottom);
        if (rect.left > rect.right) std::swap(rect.left, rect.right);
    }
    return rect;
}

// Sends `code` to `instance` with a random record of the right kind.
ResultCode SendRandom(const Instance& instance, FourCharCode code, Random& random, HWND windows[2],
                      uint32_t stamp) {
    if (code == CodeShow || code == CodeSwin) {
        // Of the five values, 0 and 2 pick the first window, 1 and 3 the second, and 4 passes a
        // null window.
        const uint32_t which = random.Below(5);
        return instance.Show(which < 4 ? windows[which % 2] : nullptr, RandomRect(random), code);
    }
    // Now and then the render record is null; otherwise it is one of 64 samples.
    if (code == CodeVrnd)
        return instance.Render(random.Chance(10) ? nullptr : &SampleRender(random.Below(64)),
                               stamp);
    if (code == CodeVply || code == CodeCtrk)
        return instance.Play(random.Chance(80), random.Chance(80), code);
    // The remaining codes, made-up ones included, go out without a record.
    return instance.Send(code);
}

}  // namespace

// Lets two live instances play in turn, checking after each turn that the waiting one's window is
// untouched. Then it clears the first and has the second play alone, which would show state that
// the two share.
CheckOutcome CheckRobustTwoInstances(CheckContext& context) {
    if (auto skip = WithoutHandler(context)) return *skip;
    PaintWindow* windows[2] = {&context.FirstWindow(), &context.SecondWindow()};
    Instance instances[2] = {{&context, nullptr}, {&context, nullptr}};
    for (Instance& instance : instances) {
        ResultCode created = ResultOk;
        instance.ref = context.host.CreateInstance(&created);
        if (!instance.ref) return Failed(NoInstance(created));
    }
    if (instances[0].ref == instances[1].ref)
        return Failed("both \"init\" gave the same instance reference");
    std::vector<std::string> faults;
    instances[0].Show(windows[0]->Handle(), InnerRect);
    instances[1].Show(windows[1]->Handle(), InnerRect);
    // Each in turn plays while the other waits; nothing may show up in the other's window.
    uint32_t stamp = 0;
    // Plays and then pauses, so the instance is at rest while the other has its turn. `stamp` is
    // captured by reference and runs on across turns: the first 20 frames end at 220 and the next
    // turn starts at 231.
    const auto play = [&](const Instance& instance, size_t frames) {
        bool answered = true;
        instance.Play();
        for (size_t frame = 0; frame < frames; ++frame) {
            // `&=` with the call on its right still sends each message after a refusal, so the
            // sequence is the same whether or not one was refused.
            answered &= instance.Render(&SampleRender(frame + 1), stamp += 11) == ResultOk;
            answered &= instance.Send(CodeNull) == ResultOk;
        }
        answered &= instance.Send(CodeVupd) == ResultOk;
        answered &= instance.Send(CodeVpau) == ResultOk;
        answered &= instance.Send(CodeNull) == ResultOk;
        return answered;
    };
    for (int active = 0; active < 2; ++active) {
        const int other = 1 - active;
        // Both windows are wiped before each turn, so what the previous turn drew is not taken for
        // a change made in this one.
        windows[0]->Fill(Background);
        windows[1]->Fill(Background);
        if (!play(instances[active], 20))
            faults.push_back(active == 0 ? "instance 1 refused a message"
                                         : "instance 2 refused a message");
        // No rectangle is exempt here: the waiting instance's whole window must still be
        // Background, its own drawing area included.
        if (const auto change =
                ChangedOutside(windows[other]->Picture(), RgbOf(Background), std::nullopt))
            faults.push_back("the messages to instance " + std::to_string(active + 1) +
                             " changed " + std::to_string(change->pixels) +
                             " pixels in the window of instance " + std::to_string(other + 1));
    }
    // One goes; the other goes on as before.
    instances[0].Clear();
    // Filled after the "clr ", so anything drawn while clearing is left out and only the second
    // instance's messages are judged.
    windows[0]->Fill(Background);
    windows[1]->Fill(Background);
    if (!play(instances[1], 20))
        faults.push_back("instance 2 refused a message after \"clr \" of instance 1");
    if (const auto change = ChangedOutside(windows[0]->Picture(), RgbOf(Background), std::nullopt))
        faults.push_back("after \"clr \" of instance 1, instance 2 changed " +
                         std::to_string(change->pixels) + " pixels in the window of instance 1");
    // In its own window the second instance may draw within InnerRect; a changed pixel elsewhere
    // is a fault.
    if (const auto change = ChangedOutside(windows[1]->Picture(), RgbOf(Background), InnerRect))
        faults.push_back("after \"clr \" of instance 1, instance 2 drew outside its rectangle");
    // The first instance was cleared above, so only the second is left to clear.
    instances[1].Clear();
    if (!faults.empty()) return Failed(Joined(faults, "; "));
    return Passed(
        "two instances in two windows, each playing 20 frames in turn: nothing drawn into the "
        "other's window; "
        "the second went on alone after the first's \"clr \"");
}

// Spends each of the `count` steps on making an instance, clearing one or sending one message,
// with at most three alive. The first unexpected answer ends the loop.
CheckOutcome CheckRobustRandomMessages(CheckContext& context) {
    if (auto skip = WithoutHandler(context)) return *skip;
    Random random(context.seed);
    HWND windows[2] = {context.FirstWindow().Handle(), context.SecondWindow().Handle()};
    constexpr size_t MostInstances = 3;
    std::vector<void*> live;
    size_t made = 0;
    std::string fault;
    const size_t count = context.settings.randomMessages;
    size_t number = 0;
    uint32_t stamp = 0;
    for (; number < count && fault.empty(); ++number) {
        const std::string at = " (message " + Grouped(number + 1) + ")";
        // With none alive an instance must be made first, so the pick further down always has at
        // least one to choose from. An "init" that answers no memory is let pass, and the next
        // step goes on.
        if (live.empty() || (live.size() < MostInstances && random.Chance(3))) {
            ResultCode answer = ResultOk;
            void* ref = context.host.CreateInstance(&answer);
            if (answer == ResultOk && ref) {
                live.push_back(ref);
                ++made;
            } else if (answer != ResultNoMemory) {
                fault = NoInstance(answer) + at;
            }
            continue;
        }
        const size_t which = random.Below(static_cast<uint32_t>(live.size()));
        const Instance instance{&context, live[which]};
        if (random.Chance(2)) {
            const ResultCode answer = instance.Clear();
            // The reference leaves the list before the answer is looked at, so a refused "clr " is
            // not sent again to the same instance by the loop at the end.
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(which));
            if (answer != ResultOk)
                fault = "\"clr \" answered " + plugin_host::AnswerText(answer) + at;
            continue;
        }
        FourCharCode code =
            instanceCodes[random.Below(static_cast<uint32_t>(std::size(instanceCodes)))];
        if (random.Chance(2)) {
            code = static_cast<FourCharCode>(random.Next());
            // A random code that happened to be "clr " would end the instance while its reference
            // stayed in `live`, and later messages would go to a dead one. Such codes are swapped
            // for a fixed one.
            if (IsProtocolCode(code)) code = MakeFourCharCode("zzzz");
        }
        const ResultCode answer = SendRandom(instance, code, random, windows, stamp += 11);
        // Not handling a message is a valid answer here, for known codes as well as made-up ones.
        if (answer != ResultOk && answer != ResultUnhandled)
            fault = Quoted(code) + " answered " + plugin_host::AnswerText(answer) + at;
    }
    // Clears what is still alive, after a fault too, so no instance is left over from this check.
    // These answers are not judged.
    for (void* ref : live) context.host.Send(ref, CodeClr);
    // The seed goes into both results, so that a run can be started again with the same random
    // sequence.
    const std::string seed = "seed " + std::to_string(context.seed);
    if (!fault.empty()) return Failed(fault + ", " + seed);
    return Passed(Grouped(count) + " messages in a random order to " + Grouped(made) +
                  " instances in two windows (" + seed + "): no crash, every answer 0 or -4");
}

namespace {

// Plays `instance` a few frames in `window` and clears it; whether every message was answered 0.
bool PlaysAndClears(const Instance& instance, HWND window) {
    // Each step is sent even after a refusal, so "clr " is always reached. The instance is gone on
    // return, whatever the result, and its reference must not be used again.
    bool answered = instance.Show(window, InnerRect) == ResultOk;
    answered &= instance.Play() == ResultOk;
    for (uint32_t frame = 0; frame < 10; ++frame)
        answered &= instance.Render(&SampleRender(frame), frame) == ResultOk;
    answered &= instance.Send(CodeHide) == ResultOk;
    answered &= instance.Clear() == ResultOk;
    return answered;
}

}  // namespace

// Counts the allocations of a normal "init", then repeats "init" with one of them refused each
// time. Afterwards it sends "clr " without an instance and checks that a new instance plays once
// memory is back.
CheckOutcome CheckRobustNoMemory(CheckContext& context) {
    // The allocations of "init" refused one at a time, at most this many of them.
    constexpr size_t MostRefused = 8;
    if (auto skip = WithoutHandler(context)) return *skip;
    std::vector<std::string> faults;
    // A marker put in the reference beforehand. It tells an "init" that wrote nothing from one
    // that wrote null or a real reference.
    void* const untouched = reinterpret_cast<void*>(static_cast<uintptr_t>(0x5A5A5A5A));
    const HWND window = context.FirstWindow().Handle();
    plugin_probe::ResourceWatch& watch = context.Watch();
    // How many allocations an "init" makes when memory is there.
    watch.Clear();
    size_t allocations = 0;
    {
        ResultCode created = ResultOk;
        const Instance plain{&context, context.host.CreateInstance(&created)};
        // Read before the instance is used or cleared, so only allocations made by "init" are
        // counted.
        allocations = watch.Tally(plugin_probe::ResourceKind::HeapBlock).taken;
        if (!plain.ref) return Failed("with memory there, " + NoInstance(created));
        plain.Clear();
    }
    std::string how;
    if (allocations == 0) {
        // Nothing to refuse: an instance that needs no memory of the heap.
        how = "\"init\" asked for no heap memory, so none could fail";
    } else {
        // Each of them refused in turn, the others granted: an "init" that cannot have its
        // memory says so, or makes do and gives an instance that works.
        const size_t tried = std::min(allocations, MostRefused);
        size_t madeDo = 0;
        // Numbers start at 1, as 0 switches the refusal off. With 12 allocations the first 8 are
        // tried, with 3 all of them; the loop ends after the first attempt that leaves a fault.
        for (size_t number = 1; number <= tried && faults.empty(); ++number) {
            // Built by appending: GCC 12 warns of a false overlap when a string is put in
            // front of a temporary one.
            std::string which = "its allocation";
            if (allocations != 1) {
                which = "allocation ";
                which += std::to_string(number);
                which += " of its ";
                which += std::to_string(allocations);
            }
            // "init" is sent directly rather than through CreateInstance, so that the marker can
            // be set first and the record inspected afterwards.
            VisualInitInfo info = context.host.MakeInitInfo();
            info.instanceRef = untouched;
            // Cleared before each attempt, so that the refused count read below belongs to this
            // "init" alone.
            watch.Clear();
            watch.RefuseAllocationNumber(number);
            const ResultCode answer = context.host.Send(nullptr, CodeInit, &info);
            // Switched off before anything else happens, so the playing and clearing below run
            // with memory available.
            watch.RefuseAllocationNumber(0);
            if (watch.Tally(plugin_probe::ResourceKind::HeapBlock).refused == 0) {
                // This "init" allocated less than the first: nothing was refused.
                if (answer == ResultOk && info.instanceRef != untouched)
                    Instance{&context, info.instanceRef}.Clear();
                continue;
            }
            // All three must hold for an instance to count as made. An answer of 0 with the marker
            // still there, or with null, falls through to the faults below.
            if (answer == ResultOk && info.instanceRef != untouched && info.instanceRef) {
                ++madeDo;
                // Also clears the instance, so the attempt leaves none behind.
                if (!PlaysAndClears(Instance{&context, info.instanceRef}, window))
                    faults.push_back("the instance of an \"init\" whose " + which +
                                     " failed refused messages");
                continue;
            }
            if (answer != ResultNoMemory)
                faults.push_back("\"init\" whose " + which + " failed answered " +
                                 plugin_host::AnswerText(answer) + ", not -108 (no memory)");
            // Writing null is a fault as well, since it differs from the marker: a failed "init"
            // has to leave the field alone.
            if (info.instanceRef != untouched)
                faults.push_back("\"init\" whose " + which + " failed wrote an instance reference");
        }
        how = (tried == 1 ? std::string("\"init\" whose allocation failed")
                          : "\"init\" with each of its first " + std::to_string(tried) +
                                " allocations failing in turn") +
              (madeDo == 0 ? " answered -108 and left the reference alone"
                           : " answered -108, or made do and gave an instance that played");
    }
    // Sent with a null reference, as a host might after an "init" that gave it no instance.
    if (const ResultCode cleared = context.host.Send(nullptr, CodeClr); cleared != ResultOk)
        faults.push_back("\"clr \" without an instance answered " +
                         plugin_host::AnswerText(cleared));
    ResultCode created = ResultOk;
    const Instance instance{&context, context.host.CreateInstance(&created)};
    // This last test runs even when faults were found above, so the result also tells whether the
    // plug-in recovered.
    if (!instance.ref) {
        faults.push_back("once memory was back, " + NoInstance(created));
    } else if (!PlaysAndClears(instance, window)) {
        faults.push_back("once memory was back, the new instance refused messages");
    }
    if (!faults.empty()) return Failed(Joined(faults, "; "));
    return Passed(
        how +
        "; \"clr \" without an instance answered 0; once memory was back a new instance played");
}

// Makes up to 64 instances, has them paint one window over three rounds and clears them. Refusals
// are counted instead of ending the check, so the text gives their total.
CheckOutcome CheckRobustManyInstances(CheckContext& context) {
    if (auto skip = WithoutHandler(context)) return *skip;
    constexpr size_t Count = 64;
    const HWND window = context.FirstWindow().Handle();
    std::vector<Instance> instances;
    std::set<void*> distinct;
    std::vector<std::string> faults;
    for (size_t i = 0; i < Count; ++i) {
        ResultCode created = ResultOk;
        const Instance instance{&context, context.host.CreateInstance(&created)};
        // Stops making more but does not return, so the instances already alive are still used and
        // cleared. A failure at `i` = 10 means that 10 were alive.
        if (!instance.ref) {
            faults.push_back(NoInstance(created) + " while " + std::to_string(i) +
                             " instances lived");
            break;
        }
        instances.push_back(instance);
        distinct.insert(instance.ref);
    }
    // The set drops duplicates, so it is smaller than the list as soon as two instances share a
    // reference.
    if (distinct.size() != instances.size())
        faults.push_back("two live instances got the same reference");
    size_t refused = 0;
    for (size_t round = 0; round < 3; ++round)
        for (size_t i = 0; i < instances.size(); ++i) {
            const Instance& instance = instances[i];
            // Shown and started in the first round only. Each rectangle is one pixel further down
            // and right: instance 5 gets 5, 5, 45, 65, so neighbours overlap.
            if (round == 0) {
                const auto step = static_cast<int16_t>(i);
                refused +=
                    instance.Show(window, HostRect{step, step, static_cast<int16_t>(step + 40),
                                                   static_cast<int16_t>(step + 60)}) != ResultOk;
                refused += instance.Play() != ResultOk;
            }
            // The sample moves on with the instance and the round: instance 5 renders samples 5, 6
            // and 7 at stamps 0, 11 and 22.
            refused += instance.Render(&SampleRender(i + round),
                                       static_cast<uint32_t>(round * 11)) != ResultOk;
            refused += instance.Send(CodeNull) != ResultOk;
        }
    // With all 64 alive, 512 messages could be refused: 64 × 2 in the first round and 64 × 3 × 2
    // for the frames.
    if (refused != 0) faults.push_back(std::to_string(refused) + " messages refused");
    size_t clearRefused = 0;
    // Cleared in the reverse order of creation, newest first.
    for (auto it = instances.rbegin(); it != instances.rend(); ++it)
        clearRefused += it->Clear() != ResultOk;
    if (clearRefused != 0) faults.push_back(std::to_string(clearRefused) + " \"clr \" refused");
    if (!faults.empty()) return Failed(Joined(faults, "; "));
    return Passed(std::to_string(Count) +
                  " instances live at once, each with its own reference, all painting one window "
                  "and all cleared");
}

namespace {

// "2 threads (at faulty.dll+0x1230)": the plug-in's threads by where they started.
std::string DescribeThreads(const std::vector<StartedThread>& threads, const ProbeHost& host) {
    // Threads that began at the same address share one entry in the list of places, while the
    // number in front still counts each thread.
    std::set<uint32_t> starts;
    for (const StartedThread& thread : threads) starts.insert(thread.startAddress);
    std::vector<std::string> where;
    for (const uint32_t start : starts) where.push_back(host.Locate(start));
    return std::to_string(threads.size()) + (threads.size() == 1 ? " thread" : " threads") +
           " that it started (at " + Joined(where, ", ") + ")";
}

}  // namespace

// Follows the order of a closing host: each instance stopped, hidden and cleared, then "clr " to
// the entry, then the unload. Each stage runs only if the one before left nothing that would make
// it crash.
CheckOutcome CheckRobustUnload(CheckContext& context) {
    if (auto skip = WithoutHandler(context)) return *skip;
    // The module's address range; a thread counts as the plug-in's when it was started within it.
    const auto base = reinterpret_cast<uintptr_t>(context.host.Module());
    const uint32_t size = context.host.Host().ModuleSize();
    // Two instances play a while and are cleared, as a host's are before it closes.
    PaintWindow* windows[2] = {&context.FirstWindow(), &context.SecondWindow()};
    std::vector<Instance> instances;
    for (PaintWindow* window : windows) {
        ResultCode created = ResultOk;
        const Instance instance{&context, context.host.CreateInstance(&created)};
        if (!instance.ref) return Failed(NoInstance(created));
        instances.push_back(instance);
        instance.Show(window->Handle(), InnerRect);
        instance.Play();
    }
    // The two take turns within each frame, so both are playing at the same time.
    for (uint32_t frame = 0; frame < 20; ++frame)
        for (const Instance& instance : instances) {
            instance.Render(&SampleRender(frame), frame * 11);
            instance.Send(CodeNull);
        }
    for (const Instance& instance : instances) {
        instance.Send(CodeVstp);
        instance.Send(CodeHide);
        instance.Clear();
    }
    context.host.SendEntry(CodeClr, nullptr);
    if (const auto threads = ThreadsStartedIn(base, size); !threads.empty()) {
        // Not unloaded: its code would go from under them, and the crash would come at random.
        Sleep(1000);
        // Looked at again only to tell a thread that is slow to end from one that stays; the check
        // fails either way.
        const bool stillLater = !ThreadsStartedIn(base, size).empty();
        return Failed(DescribeThreads(threads, context.host) + " still ran" +
                      " after the last \"clr \"" + (stillLater ? ", and 1 s later" : "") +
                      ": unloading the DLL would take their code from under them");
    }
    // The watch ends while the module whose imports it counts is still loaded.
    context.StopWatching();
    // Once this succeeds the plug-in's code is gone, so nothing below may send it a message.
    if (!context.host.Unload())
        return Failed(
            "after its \"clr \" the host let the DLL go, but it stayed loaded: it holds a "
            "reference to itself, so the host cannot unload it");
    // Code of the DLL that still ran (a thread started through a runtime's wrapper) crashes
    // once its pages are gone; a moment here lets that show in this check.
    Sleep(200);
    return Passed(
        "two instances played and were cleared, then the entry's \"clr \": no thread of the "
        "plug-in ran on, and the DLL unloaded and ran nothing afterwards");
}

}  // namespace hostsim
