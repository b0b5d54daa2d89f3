// The record that hostsim sends with "vevt": a message of its window that it does not use itself
// (a key, a click of the mouse), as the system gave it to the window. The protocol gives "vevt"
// no record of its own; this one is hostsim's, so that a plug-in can be tried on the events a
// player passes on. It lives only for the call.
//
//   OFFSET  SIZE  DESCRIPTION
//   0       4     message: WM_KEYDOWN, WM_KEYUP, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MBUTTONDOWN or
//                 WM_MBUTTONUP
//   4       4     wParam: the virtual key; for the mouse, the MK_ flags of the buttons and keys down
//   8       4     lParam: the repeat count, scan code and flags of a key; for the mouse, x in the
//                 low 16 bits and y in the high 16, in client coordinates (those of the drawing
//                 rectangle)
//   12      4     time: when the window got the message, in milliseconds of the system's clock
//                 (GetMessageTime)
// Integers are little-endian, as every record of the protocol.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hostsim {

struct HostEventRecord {
    uint32_t message;
    uint32_t wParam;
    uint32_t lParam;
    uint32_t time;
};

static_assert(sizeof(HostEventRecord) == 16);
static_assert(offsetof(HostEventRecord, message) == 0);
static_assert(offsetof(HostEventRecord, wParam) == 4);
static_assert(offsetof(HostEventRecord, lParam) == 8);
static_assert(offsetof(HostEventRecord, time) == 12);

}  // namespace hostsim
