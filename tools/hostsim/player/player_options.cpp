#include "player_options.h"

#include <algorithm>

namespace hostsim {

std::vector<size_t> ChosenFrames(const std::vector<size_t>& requested, size_t frameCount) {
    std::vector<size_t> chosen;
    if (!requested.empty()) {
        for (const size_t frame : requested)
            if (frame <= frameCount) chosen.push_back(frame);
        return chosen;
    }
    constexpr size_t Spread = 8;
    const size_t count = std::min(Spread, frameCount);
    for (size_t i = 0; i < count; ++i) {
        // The middle of each of `count` equal parts of the run.
        const size_t frame = (2 * i + 1) * frameCount / (2 * count) + 1;
        if (chosen.empty() || chosen.back() != frame) chosen.push_back(frame);
    }
    return chosen;
}

}  // namespace hostsim
