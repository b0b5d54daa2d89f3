// The floor under one "vrnd" without a target window: only the bytes that a capture moves,
// copied plainly. The 2050 bytes of the render record in, and its 1024 samples out again (a
// capture writes one signed byte for each). No capture can be faster than these two copies.
// Kept in a file of its own and never inlined, like the plain bound.
#pragma once

#include <cstdint>

struct FloorState {
    uint8_t copy[2050];
    uint8_t wave[1024];
};

void RunCopyFloor(FloorState& state, const uint8_t* record);
