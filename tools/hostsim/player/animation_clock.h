// Where an animation of a playback takes its frames from, on the playback clock (the audio's own
// time, so that the animation keeps time with the sound however fast the frames were sent).
// Frame j (from 0) of an animation at `fps` frames a second shows the window at j / fps seconds:
// the picture of the render frame due last by then, render frame k being due at 512 k samples.
// The animation covers the audio's length: one frame for each 1 / fps seconds begun.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hostsim {

// ceil(samples / sampleRate x fps) frames: 75 for three seconds at 25 a second.
size_t AnimationFrameCount(size_t samples, uint32_t sampleRate, unsigned fps);

// The render frame (from 0) that animation frame `animationFrame` (from 0) shows:
// floor(animationFrame x sampleRate / (fps x 512)).
size_t RenderFrameShown(uint32_t sampleRate, unsigned fps, size_t animationFrame);

}  // namespace hostsim
