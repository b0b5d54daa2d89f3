#include "plugin_loader.h"

#include "program_folder.h"

namespace tintvis_test {

HMODULE LoadPluginBesideProgram(const wchar_t* fileName) {
    return LoadLibraryW(win32::PathBeside(std::wstring_view(fileName)).c_str());
}

PluginMainProc FindPluginMain(HMODULE module) {
    return reinterpret_cast<PluginMainProc>(
        reinterpret_cast<void*>(GetProcAddress(module, PluginMainName)));
}

}  // namespace tintvis_test
