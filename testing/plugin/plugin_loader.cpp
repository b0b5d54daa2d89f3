/*
 * Builds a path in the program's own folder for LoadLibraryW, and leaves finding the export to
 * plugin_host.
 */
#include "plugin_loader.h"

#include "plugin_host/plugin_host.h"
#include "win32/program_folder.h"

namespace tintvis_test {

HMODULE LoadPluginBesideProgram(const wchar_t* fileName) {
    return LoadLibraryW(win32::PathBeside(std::wstring_view(fileName)).c_str());
}

PluginMainProc FindPluginMain(HMODULE module) { return plugin_host::FindEntry(module); }

}  // namespace tintvis_test
