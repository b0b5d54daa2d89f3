// Whole files: what is saved loads back byte for byte, and a file that cannot be written or read
// is said so by name.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "file_bytes/file_bytes.h"

namespace {

// A path in the temporary folder that nothing holds yet.
std::string FreshPath(const char* name) {
    char folder[MAX_PATH] = {};
    if (!GetTempPathA(MAX_PATH, folder)) return {};
    const std::string path =
        std::string(folder) + "file_bytes_" + std::to_string(GetCurrentProcessId()) + "_" + name;
    DeleteFileA(path.c_str());
    return path;
}

TEST(FileBytes, WhatIsSavedLoadsBackByteForByte) {
    std::vector<uint8_t> large(200000);
    for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<uint8_t>(i * 7 + i / 256);
    const std::vector<std::vector<uint8_t>> contents = {
        {}, {0}, {'a', '\r', '\n', 0x1A, 0xFF}, large};
    const std::string path = FreshPath("round_trip");
    for (const std::vector<uint8_t>& bytes : contents) {
        const auto saved = file_bytes::Save(path, bytes);
        ASSERT_TRUE(saved) << saved.error();
        const auto loaded = file_bytes::Load(path);
        ASSERT_TRUE(loaded) << loaded.error();
        EXPECT_EQ(*loaded, bytes);
    }
    // Saving again replaces what was there, however much longer it was.
    ASSERT_TRUE(file_bytes::Save(path, {1, 2, 3}));
    EXPECT_EQ(*file_bytes::Load(path), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(DeleteFileA(path.c_str()));
}

TEST(FileBytes, SaysWhichFileCannotBeWrittenOrReadAndWhy) {
    // The C library's words for ENOENT and EACCES.
    const std::string missing = FreshPath("no_such_folder") + "\\file.bin";
    const auto saved = file_bytes::Save(missing, {1, 2, 3});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), "cannot write " + missing + ": No such file or directory");
    const auto loaded = file_bytes::Load(missing);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), "cannot read " + missing + ": No such file or directory");

    // A folder is no file to write.
    const std::string folder = FreshPath("a_folder");
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    const auto onFolder = file_bytes::Save(folder, {1});
    ASSERT_FALSE(onFolder);
    EXPECT_EQ(onFolder.error(), "cannot write " + folder + ": Permission denied");
    EXPECT_TRUE(RemoveDirectoryA(folder.c_str()));
}

}  // namespace
