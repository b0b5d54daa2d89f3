// The picture: capturing the host's render record, painting the level colour, clearing both.
// None of these holds state of its own or reports a result.
#pragma once

#include "host_interface.h"
#include "visual_state.h"

// Copies `record` into renderCopy, converts its samples into signedWave and takes one peak per
// channel into peakLevel. With no record, renderCopy and the peaks become zero and signedWave
// keeps what it held.
void CaptureRenderData(VisualState* state, const RenderData* record);

// Fills `rect` (client coordinates of `window`) with red = green = 2 x peak of channel 1 and
// blue = 2 x peak of channel 0, at once and outside the window's paint cycle. Does nothing when
// `window` is none. The rectangle is neither clipped nor normalised.
void PaintLevelColour(const VisualState* state, HWND window, const HostRect* rect);

// Zeroes renderCopy, signedWave and peakLevel; renderStamp keeps its value.
void ClearRenderState(VisualState* state);
