// The visualizer's message handler, whose address the registration hands to the host, and the
// routine that records an instance's target.
#pragma once

#include "host_interface.h"
#include "visual_state.h"

// Answers one message for one instance. `record` is the record that goes with `code`;
// `instance` is the VisualState address that the handler's "init" wrote into instanceRef
// (ignored on "init"). Returns ResultOk, ResultUnhandled or ResultNoMemory.
//
// The host may send a message without the record it needs, or a message other than "init" and
// "clr " without an instance: such a message is answered ResultUnhandled and changes nothing.
ResultCode JUKORA_CALL HandleVisualMessage(FourCharCode code, void* record, void* instance);

// Makes `window` the instance's target (none leaves it without one) and, when `rect` is given,
// records its rectangle; without a rect the last one stays. Returns ResultOk.
ResultCode ChangeTarget(VisualState* state, HWND window, const HostRect* rect);
