// VisualState: everything one visualizer instance holds. One block of fixed size, allocated
// zero-filled by the handler's "init" and freed by its "clr "; nothing in it points to other
// memory of the plug-in, so instances share nothing.
//
// The layout is the plug-in's own (the host only ever sees the block's address), but tests read
// it through this header, so its offsets are pinned like those of the host's records.
//   OFFSET  SIZE  FIELD
//        0     4  hostCookie      the host's cookie from VisualInitInfo; stored only
//        4     4  hostProc        the host's procedure from VisualInitInfo; stored, never called
//        8     4  targetWindow    window painted into, or none
//       12     8  targetRect      drawing rectangle; kept when the target is cleared
//       20     4  targetOptions   options word of the last WindowInfo; stored only
//       24  2050  renderCopy      the last render record, or zeros
//     2074     2  (padding, zero)
//     2076     4  renderStamp     stamp of the last "vrnd"; stored only
//     2080  1024  signedWave      [channel][sample]: sample minus 128, channel 0 first
//     3104     2  peakLevel       peak of channel 0, then channel 1: 0 to 127
//     3106  2116  trackCopy       the host's track description, or zeros
//     5222   772  streamCopy      the host's stream description, or zeros
//     5994     1  isPlaying       1 from "vply"/"vunp" until "vpau"/"vstp", else 0
//     5995     1  (padding, zero)
// Kept though never read, as the layout is fixed: the "stored only" fields, signedWave, the copies.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host_interface.h"

struct VisualState {
    uint32_t hostCookie;
    uint32_t hostProc;
    HWND targetWindow;
    HostRect targetRect;
    uint32_t targetOptions;
    RenderData renderCopy;
    uint32_t renderStamp;
    int8_t signedWave[RenderChannels][RenderSamples];
    uint8_t peakLevel[RenderChannels];
    TrackRecord trackCopy;
    StreamRecord streamCopy;
    uint8_t isPlaying;
};
static_assert(sizeof(VisualState) == 5996);
static_assert(offsetof(VisualState, hostCookie) == 0 && offsetof(VisualState, hostProc) == 4);
static_assert(offsetof(VisualState, targetWindow) == 8 && offsetof(VisualState, targetRect) == 12);
static_assert(offsetof(VisualState, targetOptions) == 20);
static_assert(offsetof(VisualState, renderCopy) == 24);
static_assert(offsetof(VisualState, renderStamp) == 2076);
static_assert(offsetof(VisualState, signedWave) == 2080);
static_assert(offsetof(VisualState, peakLevel) == 3104);
static_assert(offsetof(VisualState, trackCopy) == 3106);
static_assert(offsetof(VisualState, streamCopy) == 5222);
static_assert(offsetof(VisualState, isPlaying) == 5994);
