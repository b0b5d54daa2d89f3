// Paths taken apart by their separators, and the file system asked what lies at one.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "win32/paths.h"
#include "testing/program_run.h"
#include "testing/test_helpers.h"
#include "win32/utf8.h"

namespace {

struct SplitCase {
    const char* name;
    const char* path;
    const char* folder;    // FolderOf
    const char* fileName;  // FileNameOf
};

// clang-format off
const SplitCase SplitCases[] = {
    {"backslashes",            "C:\\songs\\a.wav", "C:\\songs",  "a.wav"},
    {"slashes",                "C:/songs/a.wav",   "C:/songs",   "a.wav"},
    {"both, the last counts",  "a/b\\c/d.dll",     "a/b\\c",     "d.dll"},
    {"a bare name",            "a.wav",            "",           "a.wav"},
    {"the root",               "\\a.wav",          "",           "a.wav"},
    {"a trailing separator",   "C:\\songs\\",      "C:\\songs",  ""},
    {"empty",                  "",                 "",           ""},
};
// clang-format on

class PathSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(PathSplit, CutsAtTheLastSeparator) {
    const SplitCase& c = GetParam();
    EXPECT_EQ(win32::FolderOf(std::string(c.path)), c.folder);
    EXPECT_EQ(win32::FileNameOf(c.path), c.fileName);
    // The wide form cuts at the same place (the paths are ASCII: each character widened).
    const std::string path = c.path, folder = c.folder;
    EXPECT_EQ(win32::FolderOf(std::wstring(path.begin(), path.end())),
              std::wstring(folder.begin(), folder.end()));
}

INSTANTIATE_TEST_SUITE_P(Paths, PathSplit, testing::ValuesIn(SplitCases), test_helpers::CaseName);

TEST(PathsOnDisk, TellFilesFromFoldersAndMakeFolders) {
    // A name outside the ANSI code page, so that the wide calls are the ones that reach it.
    const std::string folder = FreshFolder("paths") + "\\\xE6\x97\xA5\xE6\x9C\xAC";
    EXPECT_FALSE(win32::IsFolder(folder));
    ASSERT_TRUE(win32::MakeFolder(folder)) << folder;
    EXPECT_TRUE(win32::IsFolder(folder));
    EXPECT_FALSE(win32::IsFile(folder));
    EXPECT_TRUE(win32::MakeFolder(folder)) << "a folder that is there already";

    const std::string file = folder + "\\song.wav";
    std::FILE* written = win32::OpenFile(file, "wb");
    ASSERT_NE(written, nullptr) << file;
    std::fclose(written);
    EXPECT_TRUE(win32::IsFile(file));
    EXPECT_FALSE(win32::IsFolder(file));
    const auto onFile = win32::MakeFolder(file);
    ASSERT_FALSE(onFile) << "a file stands where the folder would";
    EXPECT_EQ(onFile.error().rfind("cannot make the folder " + file + ": ", 0), 0u)
        << onFile.error();

    EXPECT_FALSE(win32::IsFile(folder + "\\none.wav"));
    EXPECT_FALSE(win32::IsFolder(folder + "\\none"));
    const auto noParent = win32::MakeFolder(folder + "\\no\\such");
    ASSERT_FALSE(noParent);
    EXPECT_NE(noParent.error().find("(error 3)"), std::string::npos)
        << "the system's words for a path not found: " << noParent.error();

    DeleteFileW(win32::Wide(file).c_str());
    RemoveDirectoryW(win32::Wide(folder).c_str());
}

}  // namespace
