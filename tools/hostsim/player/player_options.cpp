/*
 * Picks which frames of a run to capture, and words the complaint about requested numbers past its
 * end. The two functions share no state: the first drops such numbers silently, the second reports
 * them.
 */
#include "player_options.h"

#include <algorithm>

#include "text_format/text_format.h"

namespace hostsim {

std::vector<size_t> ChosenFrames(const std::vector<size_t>& requested, size_t frameCount) {
    std::vector<size_t> chosen;
    if (!requested.empty()) {
        for (const size_t frame : requested)
            if (frame <= frameCount) chosen.push_back(frame);
        return chosen;
    }
    constexpr size_t Spread = 8;
    // Zero for an empty run, so the loop and its division by `count` are never reached.
    const size_t count = std::min(Spread, frameCount);
    // With 100 frames, i = 0 gives 100 / 16 + 1 = 7 and i = 7 gives 1500 / 16 + 1 = 94.
    for (size_t i = 0; i < count; ++i) {
        // The middle of each of `count` equal parts of the run.
        const size_t frame = (2 * i + 1) * frameCount / (2 * count) + 1;
        if (chosen.empty() || chosen.back() != frame) chosen.push_back(frame);
    }
    return chosen;
}

result::Result<void> CheckRequestedFrames(const std::vector<size_t>& requested, size_t frameCount,
                                          const std::string& song) {
    std::vector<std::string> beyond;
    // Gathers all the numbers past the end, so that one message names them together.
    for (const size_t frame : requested)
        if (frame > frameCount) beyond.push_back(std::to_string(frame));
    if (beyond.empty()) return {};
    const std::string frames = frameCount == 0   ? "no frames"
                               : frameCount == 1 ? "1 frame"
                                                 : std::to_string(frameCount) + " frames";
    return result::Failure("--save asks for frame" + std::string(beyond.size() == 1 ? " " : "s ") +
                           text_format::Joined(beyond, ", ") + ", but " + song + " has " + frames);
}

}  // namespace hostsim
