/*
 * Copies the record, then scans two runs of 512 samples, from bytes 1 and 513, for the peak of
 * each: a sample of 200 gives 72, one of 28 gives 100.
 */
#include "plain_bound.h"

#include <cstring>

__attribute__((noinline)) void RunPlainBound(BoundState& state, const uint8_t* record) {
    std::memcpy(state.copy, record, sizeof state.copy);
    for (int k = 0; k < 2; ++k) {
        const uint8_t* samples = record + 1 + 512 * k;
        uint8_t peak = 0;
        for (int i = 0; i < 512; ++i) {
            const int value = samples[i];
            const int distance = value >= 128 ? value - 128 : (value == 0 ? 0 : 128 - value);
            if (distance > peak) peak = static_cast<uint8_t>(distance);
        }
        state.peak[k] = peak;
    }
}
