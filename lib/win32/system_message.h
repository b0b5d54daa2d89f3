// The system's own words for an error code, for messages of ours that say why a call failed.
#pragma once

#include <windows.h>

#include <string>

namespace win32 {

// What the system says about `code` (a Win32 error or an HRESULT) on one line, without line
// breaks or the closing full stop; empty where it says nothing. The system's words may hold
// inserts ("Bad EXE format for %1"), which name the file the caller was working on: they read
// "the file", and the caller names it beside them.
inline std::string SystemMessage(DWORD code) {
    char buffer[512] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, buffer, sizeof buffer, nullptr);
    std::string text;
    for (DWORD i = 0; i < length; ++i) {
        if (buffer[i] == '%' && i + 1 < length && buffer[i + 1] >= '1' && buffer[i + 1] <= '9') {
            text += "the file";
            ++i;
        } else {
            text += buffer[i] == '\r' || buffer[i] == '\n' ? ' ' : buffer[i];
        }
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '.')) text.pop_back();
    return text;
}

// "The specified module could not be found (error 126)", or "system error 126" where the system
// has no words for it.
inline std::string SystemErrorText(DWORD error) {
    const std::string said = SystemMessage(error);
    return said.empty() ? "system error " + std::to_string(error)
                        : said + " (error " + std::to_string(error) + ")";
}

}  // namespace win32
