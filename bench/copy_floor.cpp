/*
 * Two fixed-size copies from the record, the second starting at byte 1.
 */
#include "copy_floor.h"

#include <cstring>

__attribute__((noinline)) void RunCopyFloor(FloorState& state, const uint8_t* record) {
    std::memcpy(state.copy, record, sizeof state.copy);
    std::memcpy(state.wave, record + 1, sizeof state.wave);
}
