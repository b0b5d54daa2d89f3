// Cuts audio into the render records of "vrnd": 512 samples of each channel a frame, in order.
// The last frame is filled up with silence (128). Byte 0 and the tail of the record are the
// host's own and carry zeros.
#pragma once

#include <cstddef>

#include "audio.h"
#include "plugin/host_interface.h"

namespace hostsim {

size_t FrameCount(const Audio& audio);

// Fills `record` with frame `frame` (from 0) of `audio`.
void FillRenderData(const Audio& audio, size_t frame, RenderData& record);

// Milliseconds from the start of playback to frame `frame`, rounded down: its render stamp.
uint32_t FrameStampMilliseconds(const Audio& audio, size_t frame);

// Seconds from the start of playback at which frame `frame` is due.
double FrameDueSeconds(const Audio& audio, size_t frame);

}  // namespace hostsim
