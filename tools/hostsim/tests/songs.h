// The songs that ctest's fixture hostsim_songs writes (make_songs.sh) into songs\ beside the test
// programs, and what the tests read of the audio decoded from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/hostsim/songs/audio.h"
#include "run_hostsim.h"

inline std::string SongPath(const std::string& name) {
    return Joined(Joined(BinFolder(), "songs"), name);
}

// "" when both channels of `actual` hold the samples of `expected`; else where they first differ.
inline std::string FirstDifference(const hostsim::Audio& actual, const hostsim::Audio& expected) {
    if (actual.SampleCount() != expected.SampleCount())
        return std::to_string(actual.SampleCount()) + " samples instead of " +
               std::to_string(expected.SampleCount());
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < actual.SampleCount(); ++i)
            if (actual.channel[c][i] != expected.channel[c][i])
                return "channel " + std::to_string(c) + " sample " + std::to_string(i) + " is " +
                       std::to_string(actual.channel[c][i]) + " instead of " +
                       std::to_string(expected.channel[c][i]);
    return "";
}
