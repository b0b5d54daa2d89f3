// Audio as the render record carries it: two channels of unsigned 8-bit samples centred on 128,
// at the rate the source was recorded at. A mono source feeds both channels.
#pragma once

#include <cstdint>
#include <vector>

namespace hostsim {

struct Audio {
    uint32_t sampleRate = 0;          // samples per second and channel
    std::vector<uint8_t> channel[2];  // the same length; 128 is the zero line

    size_t SampleCount() const { return channel[0].size(); }
    double Seconds() const {
        return sampleRate ? static_cast<double>(SampleCount()) / sampleRate : 0.0;
    }
};

}  // namespace hostsim
