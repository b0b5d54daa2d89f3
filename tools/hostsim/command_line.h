// hostsim's command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "result/result.h"

namespace hostsim {

struct HostOptions {
    std::string pluginPath;               // empty: tintvis.dll beside hostsim.exe
    std::vector<std::string> audioPaths;  // songs, folders, playlists; none: the test signal
    double signalSeconds = 3.0;           // length of the built-in test signal
    bool fast = false;                    // frames as fast as they go instead of in real time
    bool mute = false;                    // in real time, but without sound
    std::string
        audioOutput;         // "wasapi" or "waveout": only that output; empty: the first that opens
    std::string timingPath;  // when each frame was sent and what had been heard; empty: none
    std::string framesDirectory;     // where to save BMP pictures of chosen frames; empty: none
    std::string stripPath;           // a PNG of the chosen frames side by side; empty: none
    std::vector<size_t> saveFrames;  // frame numbers from 1; empty: eight spread over the run
    std::string animationPath;       // an animated PNG of the whole playback; empty: none
    unsigned animationFps = 25;      // the animation's frames a second of playback
    bool trace = false;              // every message with its answer
    std::string actions;             // --actions: its text, or the file that holds it
    bool watch = false;              // reload the plug-in whenever its file is rebuilt
    bool quiet = false;              // no progress line
    bool help = false;
    bool validate = false;         // check the plug-in (validate/validator.h) instead of playing
    int strictness = 5;            // how far the checks go, 1 to 10
    std::optional<uint32_t> seed;  // of the checks' random message sequence; none: a new one
    std::string reportPath;        // the checks' results as JSON; empty: none
    std::string junitPath;         // the checks' results as JUnit XML; empty: none
    double timeoutSeconds = 10;    // how long one message of the checks may take
};

// The options, or one line that says which argument is not understood.
result::Result<HostOptions> ParseCommandLine(const std::vector<std::string>& arguments);

// What hostsim --help prints: what hostsim does, every option and the exit statuses.
const std::string& HostsimUsage();

// The frames to capture for a run of `frameCount` frames: the requested ones that exist, or
// eight spread evenly over the run (fewer when the run is shorter). Numbers from 1, ascending.
std::vector<size_t> ChosenFrames(const std::vector<size_t>& requested, size_t frameCount);

}  // namespace hostsim
