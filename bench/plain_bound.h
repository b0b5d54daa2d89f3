// The bound against which one "vrnd" without a target window is measured: the same work done
// plainly in the benchmark's own code. A 2050-byte copy of the render record, then one pass over
// its 1024 samples that finds the largest distance from 128 in each channel (samples of 0 not
// counted), one byte at a time: the file is compiled without vectorisation (bench/CMakeLists.txt).
// Kept in a file of its own and never inlined, so the compiler cannot fold it into the timing
// loop or drop it.
#pragma once

#include <cstdint>

struct BoundState {
    uint8_t copy[2050];
    uint8_t peak[2];
};

void RunPlainBound(BoundState& state, const uint8_t* record);
