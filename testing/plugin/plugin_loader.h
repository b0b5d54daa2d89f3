// Loading the plug-in the way the host does: by file, then the export by name.
#pragma once

#include <string>

#include <windows.h>

#include "plugin/host_interface.h"

namespace tintvis_test {

// LoadLibrary of `fileName` in the running program's folder (where the build puts tintvis.dll
// beside the tests and tools). Null when it cannot be loaded.
HMODULE LoadPluginBesideProgram(const wchar_t* fileName = L"tintvis.dll");

// GetProcAddress of JukoraPluginMain; null when the module does not export it.
PluginMainProc FindPluginMain(HMODULE module);

}  // namespace tintvis_test
