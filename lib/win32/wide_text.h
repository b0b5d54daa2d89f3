// Text between the narrow strings of our programs (UTF-8) and the system's wide (UTF-16) calls.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace win32 {

// `text` read in code page `codePage` as UTF-16; nothing when it is not valid in that code page
// (only checked for UTF-8: other code pages map every byte).
inline std::optional<std::wstring> Widened(std::string_view text, UINT codePage = CP_UTF8) {
    if (text.empty()) return std::wstring();
    const DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
    if (length <= 0) return std::nullopt;
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(codePage, flags, text.data(), size, wide.data(), length);
    return wide;
}

}  // namespace win32
