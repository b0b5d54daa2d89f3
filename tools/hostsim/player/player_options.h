// What the command line asks of a playback: how it is paced, what it prints, which pictures and
// logs it keeps, and how long it waits for the plug-in.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "plugin_host/call_stub.h"
#include "result/result.h"

namespace hostsim {

struct PlayerOptions {
    bool fast = false;            // frames as fast as they go instead of in real time
    bool mute = false;            // in real time, but without sound
    std::string timingPath;       // when each frame was sent and what had been heard; empty: none
    std::string framesDirectory;  // where to save BMP pictures of chosen frames; empty: none
    std::string stripPath;        // a PNG of the chosen frames side by side; empty: none
    std::vector<size_t> saveFrames;  // frame numbers from 1; empty: eight spread over the run
    std::string animationPath;       // an animated PNG of the whole playback; empty: none
    unsigned animationFps = 25;      // the animation's frames a second of playback
    bool trace = false;              // every message with its answer
    bool quiet = false;              // no progress line
    // How long one message may take before it counts as a hang (the checks' time-out too).
    double timeoutSeconds = plugin_host::DefaultTimeoutSeconds;
};

// The frames to capture for a run of `frameCount` frames: the requested ones that exist, or
// eight spread evenly over the run (fewer when the run is shorter). Numbers from 1, ascending.
std::vector<size_t> ChosenFrames(const std::vector<size_t>& requested, size_t frameCount);

// Why `requested` cannot all be saved from `song`, a song of `frameCount` frames: the numbers past
// its end. Nothing is wrong when all lie within it, or when none is requested.
result::Result<void> CheckRequestedFrames(const std::vector<size_t>& requested, size_t frameCount,
                                          const std::string& song);

}  // namespace hostsim
