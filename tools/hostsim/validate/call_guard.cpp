#include "call_guard.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "call_stub.h"
#include "check_context.h"
#include "check_table.h"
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

}  // namespace

void CallGuard::BeginCheck() {
    entrySlip_ = {};
    handlerSlip_ = {};
    skipNote_.clear();
    slowNote_.clear();
    renders_ = 0;
}

bool CallGuard::MayCall(MessageTarget target, FourCharCode code) {
    if (Stopped()) return false;
    for (const HungMessage& message : hung_) {
        if (message.target != target || message.code != code) continue;
        skipNote_ = std::string("skipped: it would send ") +
                    (target == MessageTarget::Entry ? "the entry " : "the handler ") +
                    Quoted(code) + ", which hung in " + AllChecks()[message.check].name +
                    ", and waiting for it once is enough";
        return false;
    }
    return true;
}

void CallGuard::Timed(double milliseconds) {
    recent_[renders_++ % Window] = milliseconds;
    if (renders_ < Window) return;
    const size_t over = static_cast<size_t>(std::count_if(
        recent_, recent_ + Window, [](double each) { return each > FrameBudgetMilliseconds; }));
    if (over < OverBudgetToStop) return;
    double sorted[Window];
    std::copy(recent_, recent_ + Window, sorted);
    std::sort(sorted, sorted + Window);
    const double median = (sorted[Window / 2 - 1] + sorted[Window / 2]) / 2;
    slowNote_ = "stopped after " + std::to_string(renders_) + " \"vrnd\": " + std::to_string(over) +
                " of the last " + std::to_string(Window) +
                " took longer than the frame budget of 16.7 ms (60 frames a second), " +
                Millis(median) + " in the middle, so the rest of the check would only wait on it";
}

ResultCode CallGuard::CallEntry(PluginMainProc entry, FourCharCode code, void* record) {
    if (!MayCall(MessageTarget::Entry, code)) return ResultUnhandled;
    const WatchedCall call =
        CallWatched(reinterpret_cast<const void*>(entry), {code, AddressOf(record)});
    if (call.removed != 0 && entrySlip_.removed == 0) entrySlip_ = {code, call.removed};
    return call.answer;
}

ResultCode CallGuard::CallHandler(VisualHandlerProc handler, FourCharCode code, void* record,
                                  void* instance) {
    if (!MayCall(MessageTarget::Handler, code)) return ResultUnhandled;
    const LONGLONG start = Now();
    const WatchedCall call = CallWatched(reinterpret_cast<const void*>(handler),
                                         {code, AddressOf(record), AddressOf(instance)});
    if (code == CodeVrnd) Timed(Milliseconds(start, Now()));
    if (call.removed != 0 && handlerSlip_.removed == 0) handlerSlip_ = {code, call.removed};
    return call.answer;
}

}  // namespace hostsim
