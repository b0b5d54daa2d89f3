// The owner of C streams: it closes the stream when it goes, which writes out what is buffered,
// leaves a released one open, and holds nothing for a file that did not open.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "owner/unique_file.h"

namespace {

// A new empty file in the temporary folder.
std::string NewTemporaryFile() {
    char folder[MAX_PATH] = {};
    char path[MAX_PATH] = {};
    if (!GetTempPathA(MAX_PATH, folder) || !GetTempFileNameA(folder, "uf", 0, path)) return {};
    return path;
}

std::string ContentOf(const std::string& path) {
    std::string content;
    if (const owner::UniqueFile file{std::fopen(path.c_str(), "rb")})
        for (int c; (c = std::fgetc(file.get())) != EOF;) content += static_cast<char>(c);
    return content;
}

TEST(UniqueFile, ClosesTheStreamWritingOutWhatIsBuffered) {
    const std::string path = NewTemporaryFile();
    ASSERT_FALSE(path.empty());
    {
        const owner::UniqueFile file(std::fopen(path.c_str(), "wb"));
        ASSERT_TRUE(file);
        ASSERT_EQ(std::setvbuf(file.get(), nullptr, _IOFBF, 4096), 0);
        ASSERT_GE(std::fputs("held in the buffer", file.get()), 0);
        EXPECT_EQ(ContentOf(path), "");  // nothing written out before the close
    }
    EXPECT_EQ(ContentOf(path), "held in the buffer");
    EXPECT_TRUE(DeleteFileA(path.c_str()));
}

TEST(UniqueFile, ReleaseLeavesTheStreamOpen) {
    const std::string path = NewTemporaryFile();
    ASSERT_FALSE(path.empty());
    std::FILE* raw = nullptr;
    {
        owner::UniqueFile file(std::fopen(path.c_str(), "wb"));
        ASSERT_TRUE(file);
        raw = file.release();
        EXPECT_FALSE(file);
    }
    EXPECT_GE(std::fputs("still open", raw), 0);
    EXPECT_EQ(std::fclose(raw), 0);
    EXPECT_EQ(ContentOf(path), "still open");
    EXPECT_TRUE(DeleteFileA(path.c_str()));
    EXPECT_FALSE(owner::UniqueFile(std::fopen("Z:\\no\\such\\folder\\file", "rb")));
}

TEST(UniqueFile, CloseWrittenSaysWhetherTheBufferReachedTheFile) {
    const std::string path = NewTemporaryFile();
    ASSERT_FALSE(path.empty());
    owner::UniqueFile file(std::fopen(path.c_str(), "wb"));
    ASSERT_TRUE(file);
    ASSERT_GE(std::fputs("all of it", file.get()), 0);
    EXPECT_TRUE(owner::CloseWritten(file));
    EXPECT_FALSE(file);
    EXPECT_EQ(ContentOf(path), "all of it");
    EXPECT_FALSE(owner::CloseWritten(file));  // nothing held: nothing was written
    EXPECT_TRUE(DeleteFileA(path.c_str()));
}

}  // namespace
