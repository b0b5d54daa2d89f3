// UTF-8 at the wide functions: conversions both ways, and files reached by names outside any
// ANSI code page. The source is UTF-8, and so are its narrow literals.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "win32/utf8.h"

namespace {

struct TextCase {
    const char* name;
    std::string utf8;
    std::wstring wide;
};

const TextCase textCases[] = {
    {"empty", "", L""},
    {"ASCII", "plugin.dll", L"plugin.dll"},
    {"two and three bytes a character", "\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC",
     L"\u00E9t\u00E9 \u65E5\u672C"},
    {"a surrogate pair", "\xF0\x9F\x8E\xB5.wav", L"\U0001F3B5.wav"},
    {"an embedded NUL", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
};

TEST(Utf8, ConvertsBothWays) {
    for (const TextCase& c : textCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(win32::Wide(c.utf8), c.wide);
        EXPECT_EQ(win32::Utf8(c.wide), c.utf8);
    }
}

TEST(Utf8, BytesThatAreNoUtf8BecomeTheReplacementCharacter) {
    EXPECT_EQ(win32::Wide("a\xFF"
                          "b"),
              L"a\uFFFDb");
    EXPECT_EQ(win32::Wide("\xE6\x97"), L"\uFFFD");  // a character cut short
}

// A fresh folder under the temporary one, named outside the ANSI code page.
std::string WideFolder(const char* name) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::string folder = win32::Utf8(temp) + "utf8-test-" +
                               std::to_string(GetCurrentProcessId()) + "-" + name +
                               " \xE6\x97\xA5\xE6\x9C\xAC";
    CreateDirectoryW(win32::Wide(folder).c_str(), nullptr);
    return folder;
}

TEST(Utf8, OpensFilesByNamesOutsideTheCodePage) {
    const std::string path = WideFolder("open") + "\\\xE6\x9B\xB2 \xF0\x9F\x8E\xB5.txt";
    std::FILE* written = win32::OpenFile(path, "wb");
    ASSERT_NE(written, nullptr) << path;
    std::fputs("seven", written);
    ASSERT_EQ(std::fclose(written), 0);
    // The wide function sees it under its own name, and the file reads back.
    EXPECT_NE(GetFileAttributesW(win32::Wide(path).c_str()), INVALID_FILE_ATTRIBUTES);
    std::FILE* read = win32::OpenFile(path, "rb");
    ASSERT_NE(read, nullptr);
    char text[16] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof text, read), 5u);
    std::fclose(read);
    EXPECT_STREQ(text, "seven");
    EXPECT_EQ(win32::OpenFile(path + ".none", "rb"), nullptr);
    DeleteFileW(win32::Wide(path).c_str());
}

TEST(Utf8, FullPathIsMadeAgainstTheCurrentFolder) {
    const std::string folder = WideFolder("full");
    wchar_t before[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, before);
    ASSERT_TRUE(SetCurrentDirectoryW(win32::Wide(folder).c_str()));
    const std::string relative = win32::FullPath("plugin.dll");
    const std::string dotted = win32::FullPath(".\\sub\\..\\plugin.dll");
    const std::string full = win32::FullPath("C:\\elsewhere\\plugin.dll");
    SetCurrentDirectoryW(before);
    EXPECT_EQ(relative, folder + "\\plugin.dll");
    EXPECT_EQ(dotted, folder + "\\plugin.dll");
    EXPECT_EQ(full, "C:\\elsewhere\\plugin.dll");
}

}  // namespace
