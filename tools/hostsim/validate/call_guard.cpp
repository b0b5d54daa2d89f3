/*
 * Sends messages to the plug-in and decides after each whether the check may send more. CallEntry
 * and CallHandler ask MayCall first, time the call through the stub, and pass the outcome to
 * Watched; the handler's "vrnd" goes on to Timed. The three notes are the shared state: once one
 * is set, Stopped() holds and calls are refused until BeginCheck clears them. Hung messages, late
 * answers and processor findings outlive a check, so that later checks can build on them.
 */
#include "call_guard.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "check_context.h"
#include "check_table.h"
#include "processor_changes.h"
#include "plugin_host/call_stub.h"
#include "text_format/text_format.h"

namespace hostsim {

using text_format::Quoted;

namespace {

// Of the last Window renders, this many over the budget is no bad moment of a busy machine but
// the plug-in's pace: at 1 frame in 100 allowed over it, the cost check fails it many times over.
constexpr size_t OverBudgetToStop = 15;

double Milliseconds(LONGLONG from, LONGLONG to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to - from) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// The stub is given its arguments as 32-bit values, so a pointer passes whole only where pointers
// are 32 bits wide.
uint32_t AddressOf(const void* pointer) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

LONGLONG Now() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

std::string Millis(double milliseconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", milliseconds);
    return text;
}

std::string Seconds(double seconds, const char* format) {
    char text[32];
    std::snprintf(text, sizeof text, format, seconds);
    return text;
}

const char* Who(MessageTarget target) {
    return target == MessageTarget::Entry ? "the entry" : "the handler";
}

// The default position of BeginCheck, SIZE_MAX, ends up at the general wording.
std::string CheckName(size_t check) {
    return check < AllChecks().size() ? AllChecks()[check].name : "a check";
}

}  // namespace

// The old render times may stay in recent_: with renders_ back at 0, Timed does not read them
// until all Window slots are written anew.
void CallGuard::BeginCheck(size_t check) {
    check_ = check;
    number_ = 0;
    entrySlip_ = {};
    handlerSlip_ = {};
    skipNote_.clear();
    slowNote_.clear();
    lateNote_.clear();
    renders_ = 0;
}

// An earlier note is tested first, so it stays as the reason and is not overwritten by a later
// refusal.
bool CallGuard::MayCall(MessageTarget target, FourCharCode code) {
    if (Stopped()) return false;
    const std::string message = std::string(Who(target)) + " " + Quoted(code);
    for (const HungMessage& hung : hung_) {
        if (hung.target != target || hung.code != code) continue;
        skipNote_ = "skipped: it would send " + message + ", which hung in " +
                    CheckName(hung.check) + ", and waiting for it once is enough";
        return false;
    }
    // One late answer may be a bad moment; a second in another check is the plug-in's pace.
    std::vector<const LateAnswer*> late;
    // The pointers hold because nothing is added to late_ while they are in use. Entries are in
    // the order of the checks, so the note names the earlier one first.
    for (const LateAnswer& answer : late_)
        if (answer.target == target && answer.code == code) late.push_back(&answer);
    if (late.size() >= 2) {
        skipNote_ = "skipped: it would send " + message +
                    ", which answered after the time-out of " + Seconds(timeoutSeconds_, "%g s") +
                    " in " + CheckName(late[0]->check) + " (after " +
                    Seconds(late[0]->seconds, "%.1f s") + ") and again in " +
                    CheckName(late[1]->check) + " (after " + Seconds(late[1]->seconds, "%.1f s") +
                    "), and waiting for it twice is enough";
        return false;
    }
    return true;
}

// The processor's state is looked at first, so a call that came back late still has its changes
// counted and reported.
void CallGuard::Watched(MessageTarget target, FourCharCode code,
                        const plugin_host::WatchedCall& call, double milliseconds) {
    ++callsWatched_;
    const std::vector<ProcessorChange> changes = ProcessorChanges(call.before, call.after);
    if (!changes.empty()) ++callsThatChanged_;
    for (const ProcessorChange& change : changes) {
        const ProcessorKey key{target, code, static_cast<int>(change.part)};
        if (std::find(processorSeen_.begin(), processorSeen_.end(), key) != processorSeen_.end())
            continue;
        // Remembered even when the list of findings is full. The key leaves out the check and the
        // value, so the same part changed again by the same message adds no second line.
        processorSeen_.push_back(key);
        if (processorFindings_.size() < MaxProcessorFindings)
            processorFindings_.push_back(std::string(Who(target)) + " " + change.left + " after " +
                                         Quoted(code) + " in " + CheckName(check_) + ": " +
                                         change.meaning);
    }
    const double seconds = milliseconds / 1000.0;
    // Only an answer strictly over the time-out is late, and a time-out of 0 turns this off. Just
    // one late answer is recorded a check, which is why two entries in MayCall mean two checks.
    if (timeoutSeconds_ > 0 && seconds > timeoutSeconds_ && lateNote_.empty()) {
        late_.push_back({target, code, check_, seconds});
        lateNote_ = std::string(Who(target)) + "'s " + Quoted(code) + " (message " +
                    std::to_string(number_) + " of the check) answered after " +
                    Seconds(seconds, "%.1f s") + " (the time-out is " +
                    Seconds(timeoutSeconds_, "%g s") +
                    "), where a host would have given up on it; the check sent nothing more";
    }
}

void CallGuard::Timed(double milliseconds) {
    // A ring: the 21st render overwrites the first. The order is lost, but neither the count nor
    // the median needs it.
    recent_[renders_++ % Window] = milliseconds;
    if (renders_ < Window) return;
    const size_t over = static_cast<size_t>(std::count_if(
        recent_, recent_ + Window, [](double each) { return each > FrameBudgetMilliseconds; }));
    // With 20 renders in the window, 14 over the budget let the check go on and 15 stop it.
    if (over < OverBudgetToStop) return;
    double sorted[Window];
    std::copy(recent_, recent_ + Window, sorted);
    std::sort(sorted, sorted + Window);
    // Window is even, so the median is the mean of the two middle values, positions 9 and 10 of 20
    // counted from 0.
    const double median = (sorted[Window / 2 - 1] + sorted[Window / 2]) / 2;
    slowNote_ = "stopped after " + std::to_string(renders_) + " \"vrnd\": " + std::to_string(over) +
                " of the last " + std::to_string(Window) +
                " took longer than the frame budget of 16.7 ms (60 frames a second), " +
                Millis(median) + " in the middle, so the rest of the check would only wait on it";
}

// A refused message returns ResultUnhandled without reaching the plug-in, so callers must look at
// Stopped() to tell that from a real answer.
ResultCode CallGuard::CallEntry(PluginMainProc entry, FourCharCode code, void* record) {
    if (!MayCall(MessageTarget::Entry, code)) return ResultUnhandled;
    const LONGLONG start = Now();
    const plugin_host::WatchedCall call =
        plugin_host::CallWatched(reinterpret_cast<const void*>(entry), {code, AddressOf(record)});
    Watched(MessageTarget::Entry, code, call, Milliseconds(start, Now()));
    // Only the first slip is kept; later ones in the same check do not replace it.
    if (call.removed != 0 && entrySlip_.removed == 0) entrySlip_ = {code, call.removed};
    return call.answer;
}

ResultCode CallGuard::CallHandler(VisualHandlerProc handler, FourCharCode code, void* record,
                                  void* instance) {
    if (!MayCall(MessageTarget::Handler, code)) return ResultUnhandled;
    const LONGLONG start = Now();
    const plugin_host::WatchedCall call = plugin_host::CallWatched(
        reinterpret_cast<const void*>(handler), {code, AddressOf(record), AddressOf(instance)});
    const double milliseconds = Milliseconds(start, Now());
    Watched(MessageTarget::Handler, code, call, milliseconds);
    // Timed after Watched, so a render can leave both a late note and a slow note.
    if (code == CodeVrnd) Timed(milliseconds);
    if (call.removed != 0 && handlerSlip_.removed == 0) handlerSlip_ = {code, call.removed};
    return call.answer;
}

}  // namespace hostsim
