// hostsim's command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "result/result.h"
#include "tools/hostsim/player/player_options.h"
#include "tools/hostsim/validate/validator.h"

namespace hostsim {

// The playback's own options, and what only the command line knows: what to play and whether to
// validate instead.
struct HostOptions : PlayerOptions {
    std::string pluginPath;               // empty: tintvis.dll beside hostsim.exe
    std::vector<std::string> audioPaths;  // songs, folders, playlists; none: the test signal
    double signalSeconds = 3.0;           // length of the built-in test signal
    std::string
        audioOutput;      // "wasapi" or "waveout": only that output; empty: the first that opens
    std::string actions;  // --actions: its text, or the file that holds it
    bool watch = false;   // reload the plug-in whenever its file is rebuilt
    int windowWidth = 0;  // --size: the client area as the window opens; 0: the player's own
    int windowHeight = 0;
    bool help = false;
    bool validate = false;  // check the plug-in (validate/validator.h) instead of playing
    int strictness = DefaultStrictness;  // how far the checks go, 1 to 10
    std::optional<uint32_t> seed;        // of the checks' random message sequence; none: a new one
    std::string reportPath;              // the checks' results as JSON; empty: none
    std::string junitPath;               // the checks' results as JUnit XML; empty: none
};

// The options, or one line that says which argument is not understood.
result::Result<HostOptions> ParseCommandLine(const std::vector<std::string>& arguments);

// What hostsim --help prints: what hostsim does, every option and the exit statuses.
const std::string& HostsimUsage();

// What the usage text shows of each option before its help ("--audio FILE"), in its order.
std::vector<std::string> OptionHeads();

}  // namespace hostsim
