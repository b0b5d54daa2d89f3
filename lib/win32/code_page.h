// Text between UTF-8, which our programs hold inside, and the system's ANSI code page, in which
// 8-bit programs exchange text (the shared block's texts, what an "A" function of a window gives).
//
//   win32::ToCodePage("a€b")       {"a\x80b", true} under code page 1252
//   win32::ToCodePage("aΩb")       {"a?b", false}: Ω has no place in 1252
//   win32::FromCodePage("a\x80b")  "a€b" in UTF-8
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "utf8.h"

namespace win32 {

struct CodePageText {
    std::string bytes;  // in the system's ANSI code page
    bool whole = true;  // false: a character had no place there and became its default, "?"
};

// `utf8` in the system's ANSI code page. A character that the code page lacks becomes its
// default character, and none is replaced by a look-alike ("Ω" is "?", not "O").
inline CodePageText ToCodePage(std::string_view utf8) {
    if (GetACP() == CP_UTF8) return {std::string(utf8), true};
    const std::wstring wide = Wide(utf8);
    if (wide.empty()) return {};
    const int count = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), count,
                                           nullptr, 0, nullptr, nullptr);
    CodePageText text;
    text.bytes.resize(static_cast<size_t>(length));
    BOOL defaulted = FALSE;
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), count, text.bytes.data(), length,
                        nullptr, &defaulted);
    text.whole = !defaulted;
    return text;
}

// `bytes` of the system's ANSI code page in UTF-8.
inline std::string FromCodePage(std::string_view bytes) {
    if (bytes.empty()) return {};
    const int count = static_cast<int>(bytes.size());
    const int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), count, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), count, wide.data(), length);
    return Utf8(wide);
}

}  // namespace win32
