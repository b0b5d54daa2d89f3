#include "plugin_loader.h"

namespace tintvis_test {

std::wstring ProgramDirectory() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

HMODULE LoadPluginBesideProgram(const wchar_t* fileName) {
    return LoadLibraryW((ProgramDirectory() + fileName).c_str());
}

PluginMainProc FindPluginMain(HMODULE module) {
    return reinterpret_cast<PluginMainProc>(
        reinterpret_cast<void*>(GetProcAddress(module, PluginMainName)));
}

}  // namespace tintvis_test
