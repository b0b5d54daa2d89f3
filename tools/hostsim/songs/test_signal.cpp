/*
 * Builds a two-channel 8-bit test sound sample by sample, scaling each channel's sine by the level
 * for its place in the run.
 */
#include "test_signal.h"

#include <cmath>

namespace hostsim {

namespace {
constexpr double Pi = 3.14159265358979323846;
constexpr double ToneHz[2] = {440.0, 660.0};
}  // namespace

double TestSignalLevel(int channel, double fraction) {
    if (channel == 0) return fraction;
    // Zero at fractions 0, 0.5 and 1, full at 0.25 and 0.75.
    return (1.0 - std::cos(2.0 * Pi * 2.0 * fraction)) / 2.0;
}

Audio MakeTestSignal(double seconds, uint32_t sampleRate) {
    Audio audio;
    audio.sampleRate = sampleRate;
    const size_t count = seconds > 0 ? static_cast<size_t>(std::lround(seconds * sampleRate)) : 0;
    for (int k = 0; k < 2; ++k) {
        audio.channel[k].resize(count);
        for (size_t i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / sampleRate;
            // Dividing by count - 1 brings the last sample to fraction 1; a lone sample takes 0
            // instead of dividing by zero.
            const double level = TestSignalLevel(
                k, count > 1 ? static_cast<double>(i) / static_cast<double>(count - 1) : 0.0);
            const double value = 128.0 + 127.0 * level * std::sin(2.0 * Pi * ToneHz[k] * t);
            audio.channel[k][i] = static_cast<uint8_t>(std::lround(value));
        }
    }
    return audio;
}

}  // namespace hostsim
