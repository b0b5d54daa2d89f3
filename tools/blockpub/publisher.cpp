#include "publisher.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace blockpub {

Publisher::Publisher(const Options& options, SharedBlock block)
    : options_(options), block_(std::move(block)) {
    Writer writer = block_.Write();
    writer.SetLeadWord(options_.leadWord);
    for (std::size_t i = 0; i < InfoTextCount; ++i) writer.SetText(i, options_.texts[i]);
    for (std::size_t i = 0; i < InfoValueCount; ++i) writer.SetValue(i, options_.values[i]);
}

void Publisher::Run(HANDLE stop) {
    const ULONGLONG start = GetTickCount64();
    const bool forever = !options_.seconds;
    const ULONGLONG end = start + (forever ? 0 : ULONGLONG{*options_.seconds} * 1000);
    ULONGLONG nextTick = start + (options_.tickMs ? *options_.tickMs : 0);
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        if (!forever && now >= end) return;
        // With a deadline, the check above ensures that end - now is above zero. MaxSeconds gives
        // at most 1000000000 ms, which fits a DWORD and stays below INFINITE.
        ULONGLONG wait = forever ? INFINITE : end - now;
        // An overdue tick gives a wait of 0, which still tests the stop event.
        if (options_.tickMs) wait = std::min(wait, nextTick > now ? nextTick - now : 0);
        if (WaitForSingleObject(stop, static_cast<DWORD>(wait)) == WAIT_OBJECT_0) return;
        if (options_.tickMs && GetTickCount64() >= nextTick) {
            Tick();
            // Counts from the planned time, not from now, so late ticks are caught up. With a 100
            // ms tick due at 1100 and a wake at 1350, the ticks for 1100, 1200 and 1300 run in
            // quick succession.
            nextTick += *options_.tickMs;
        }
    }
}

void Publisher::Tick() {
    Writer writer = block_.Write();
    for (std::size_t i = 0; i < InfoValueCount; ++i) {
        // Wraps from the largest number to the most negative one, as the 32-bit field does.
        const auto moved = static_cast<uint32_t>(options_.values[i]) + 1u;
        options_.values[i] = static_cast<int32_t>(moved);
        writer.SetValue(i, options_.values[i]);
    }
}

}  // namespace blockpub
