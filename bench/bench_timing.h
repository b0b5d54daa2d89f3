// Timing for the benchmarks: QueryPerformanceCounter around a batch of calls, repeated, the
// fastest batch taken (the others carry the machine's interruptions, not the code's cost).
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

inline double SecondsNow() {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / frequency;
}

// Seconds per call of `batch(count)`, the best of `repeats` batches.
template <typename Batch>
double BestSecondsPerCall(int repeats, uint32_t count, Batch&& batch) {
    double best = 1e30;
    for (int r = 0; r < repeats; ++r) {
        const double start = SecondsNow();
        batch(count);
        best = std::min(best, (SecondsNow() - start) / count);
    }
    return best;
}
