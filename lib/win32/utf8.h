// Text inside our programs is UTF-8; Win32 takes names in UTF-16 through its wide functions,
// which reach every file whatever the system's ANSI code page. These convert at each call, take
// the command line in wide form, and open files by a UTF-8 name.
//
//   win32::Wide("日本.wav")          L"日本.wav", for CreateFileW, LoadLibraryW, ...
//   win32::Utf8(L"日本.wav")         "日本.wav" in UTF-8
//   win32::Utf8Arguments()          the program's arguments after its own name, in UTF-8
//   win32::OpenFile(path, "rb")     _wfopen of a UTF-8 name
//   win32::FullPath("a\\b.dll")     the path against the current folder, "C:\\work\\a\\b.dll"
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace win32 {

// Bytes that are no UTF-8 become U+FFFD, as MultiByteToWideChar makes them.
inline std::wstring Wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                        length);
    return wide;
}

inline std::string Utf8(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length,
                        nullptr, nullptr);
    return utf8;
}

// The arguments of the running program, without its own name, as the wide command line has them.
inline std::vector<std::string> Utf8Arguments() {
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR* split = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!split) return arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(Utf8(split[i]));
    LocalFree(split);
    return arguments;
}

// std::fopen for a UTF-8 name (`mode` as fopen takes it); null when it cannot be opened.
inline std::FILE* OpenFile(const std::string& utf8Path, const char* mode) {
    const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(Wide(utf8Path).c_str(), wideMode.c_str());
}

// `path` made full against the current folder (and "." and ".." taken out); as given when the
// system cannot.
inline std::string FullPath(const std::string& path) {
    const std::wstring wide = Wide(path);
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0) return path;
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length) return path;
    full.resize(written);
    return Utf8(full);
}

}  // namespace win32
