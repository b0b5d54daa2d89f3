// The tests' own cut of a whole song held in memory into the render records of "vrnd": 512
// samples of each channel a frame, in order, the last frame filled up with silence (128); byte 0
// and the tail of the record are the host's own and carry zeros. The player cuts its songs with
// SongFrames as they stream; this is the expectation its frames are held against.
#pragma once

#include <cstddef>

#include "plugin/host_interface.h"
#include "tools/hostsim/songs/audio.h"

namespace hostsim_test {

size_t FrameCount(const hostsim::Audio& audio);

// Fills `record` with frame `frame` (from 0) of `audio`.
void FillRenderData(const hostsim::Audio& audio, size_t frame, RenderData& record);

}  // namespace hostsim_test
