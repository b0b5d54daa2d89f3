// Where the running program lies. The build puts every program, DLL and test of ours in one
// folder, so the files a program needs (blockpeek.exe, tintvis.dll, font_probe.dll) lie beside it.
//
//   win32::ProgramPath()              "C:\build\bin\blockpeek.exe"
//   win32::ProgramFolder()            "C:\build\bin", without a trailing backslash
//   win32::PathBeside("blockpub.exe") "C:\build\bin\blockpub.exe"; a wide name gives a wide path
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "paths.h"

namespace win32 {
namespace detail {

// GetModuleFileName of the program, in a buffer that grows until the whole path fits.
template <typename Char, typename GetFileName>
std::basic_string<Char> ModuleFileName(GetFileName getFileName) {
    std::basic_string<Char> path(MAX_PATH, Char{});
    for (;;) {
        const DWORD length = getFileName(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace detail

// The full path of the running program's file.
inline std::string ProgramPath() { return detail::ModuleFileName<char>(GetModuleFileNameA); }
inline std::wstring ProgramPathWide() {
    return detail::ModuleFileName<wchar_t>(GetModuleFileNameW);
}

// The folder that holds the running program, without a trailing backslash (the program's path
// is a full one: it always names a folder).
inline std::string ProgramFolder() { return win32::FolderOf(ProgramPath()); }
inline std::wstring ProgramFolderWide() { return win32::FolderOf(ProgramPathWide()); }

// The path of `fileName` in the program's folder.
inline std::string PathBeside(std::string_view fileName) {
    return ProgramFolder() + "\\" + std::string(fileName);
}
inline std::wstring PathBeside(std::wstring_view fileName) {
    return ProgramFolderWide() + L"\\" + std::wstring(fileName);
}

}  // namespace win32
