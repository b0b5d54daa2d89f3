// When each frame of a song is due: a frame is 512 samples of each channel, so frame N starts at
// sample N * 512 of the song, at the song's own rate.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hostsim {

// Milliseconds from the start of playback to frame `frame` (from 0), rounded down: its render
// stamp. 0 at a rate of 0.
uint32_t FrameStampMilliseconds(uint32_t sampleRate, size_t frame);

// Seconds from the start of playback at which frame `frame` (from 0) is due; 0 at a rate of 0.
double FrameDueSeconds(uint32_t sampleRate, size_t frame);

}  // namespace hostsim
