// The built-in test signal: two sine tones whose loudness moves differently, so that the
// plug-in's two colour parts can be seen to follow their own channel. Channel 0 (blue) is a
// 440 Hz tone that swells from silence to full level over the run; channel 1 (red and green) is
// a 660 Hz tone that swells and fades twice. Samples stay within 1 to 255 around 128.
#pragma once

#include "audio.h"

namespace hostsim {

constexpr uint32_t TestSignalRate = 44100;

Audio MakeTestSignal(double seconds, uint32_t sampleRate = TestSignalRate);

// The loudness of each channel at `fraction` (0 to 1) of the run, from 0 to 1.
double TestSignalLevel(int channel, double fraction);

}  // namespace hostsim
