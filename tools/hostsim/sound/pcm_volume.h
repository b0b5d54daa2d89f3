// The player's volume, applied to the song's PCM on its way to the audio output: each sample
// scaled by the gain, in the stream's own format, so that what the plug-in is sent (the render
// channels, made from the samples before this) never changes with it.
#pragma once

#include <cstdint>
#include <span>

#include "tools/hostsim/songs/audio_stream.h"

namespace hostsim {

// Scales every sample of `pcm` (whole frames of `format`) by `gain`, from 0 (silence) to 1 (as
// it is): integer samples rounded to the nearest, 8-bit ones about their zero line of 128.
void ScaleVolume(std::span<uint8_t> pcm, const PcmFormat& format, double gain);

}  // namespace hostsim
