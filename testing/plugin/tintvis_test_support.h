// Test support for the real tintvis.dll: what a test or a benchmark needs to drive the shipped
// binary as the host does and to watch what it asks of the system.
//
//   plugin_loader.h   LoadPluginBesideProgram, FindPluginMain: load tintvis.dll from the
//                     running program's folder and find JukoraPluginMain by name.
//   host_double.h     RegistrationCapture: runs the entry "init" with a host procedure of ours,
//                     keeps every record the plug-in sends (the 124-byte registration, and so
//                     the handler address) and answers what the test chose.
//   import_patch.h    PatchImport, ImportPatch, ImportsFunction (lib/plugin_probe): replace a
//                     named import of a loaded module in its import address table, and put
//                     the original back.
//   gdi_recorder.h    GdiRecorder: records GetDC, CreateSolidBrush, FillRect, DeleteObject and
//                     ReleaseDC as the plug-in calls them, arguments and results included.
//   heap_recorder.h   HeapRecorder: counts HeapAlloc and HeapFree of the plug-in, and can make
//                     its allocations fail.
//   TestWindow        plugin_host::PaintWindow (lib/plugin_host): a visible popup window at a
//                     chosen place, to paint into and read pixels back from.
//
// Everything is single-threaded and the recorders are one at a time of each kind: they reach
// their state through one pointer per kind while installed.
#pragma once

#include "gdi_recorder.h"
#include "heap_recorder.h"
#include "host_double.h"
#include "plugin_probe/import_patch.h"
#include "plugin_loader.h"
#include "plugin_host/paint_window.h"

namespace tintvis_test {

using plugin_probe::ImportPatch;
using plugin_probe::ImportsFunction;
using plugin_probe::PatchImport;
using TestWindow = plugin_host::PaintWindow;

}  // namespace tintvis_test
