// The system's own words for an error code, for messages of ours that say why a call failed.
#pragma once

#include <windows.h>

#include <string>

namespace win32 {

// What the system says about `code` (a Win32 error or an HRESULT) on one line, without line
// breaks or the closing full stop; empty where it says nothing.
inline std::string SystemMessage(DWORD code) {
    char buffer[512] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, buffer, sizeof buffer, nullptr);
    std::string text(buffer, length);
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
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
