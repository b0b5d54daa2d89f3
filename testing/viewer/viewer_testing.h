// viewer_testing: the viewer seen from outside, for the viewer's tests and benchmark, on top of
// the driver that works the real blockpeek.exe (viewer_driver, viewer/driver/viewer.h).
//
//   auto viewer = viewer_driver::Viewer::Start().value();  // waits for Form1
//   auto block = blockpub::SharedBlock::Create().value();
//   block.Write().SetText(0, "hello");           // publish "VELDRIXJUKORA" in-process
//   PressOutcome press = viewer.Press();         // Button1; twelve new lines, or a closed box
//   viewer.MemoLines();                          // the memo's logical lines
//   ObjectHandleCount(block.Mapping());          // handles on the block, all processes
//   CountViewsHolding(viewer.Process(), block.Bytes());  // the viewer's views of the block
//   viewer.Close();                              // WM_CLOSE; the exit code
//
//   ReadControlFont(viewer, control);            // the LOGFONT a control shows (font_probe.dll)
//
// SharedBlock is blockpub's (shared_block.h, library blockpub_block), linked by the tests that
// publish. win32::ChildProcess starts other programs of ours (blockpub.exe) with their output
// caught. NumberFlipper rewrites a block's numbers on a thread of its own, as fast as it can.
// All waits are bounded; a press that does not settle says so instead of hanging.
#pragma once

#include "win32/child_process.h"
#include "control_font.h"
#include "number_flipper.h"
#include "system_objects.h"
#include "viewer/driver/viewer.h"
#include "window_driver/window_query.h"
