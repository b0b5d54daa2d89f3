// The running program's folder, asked of this test program: the build puts it in bin/ with the
// other programs, so its own file is the one file certain to lie beside it.
#include <gtest/gtest.h>

#include <string>

#include "win32/program_folder.h"

namespace {

bool FileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(ProgramFolder, HoldsTheProgramWithoutATrailingBackslash) {
    const std::string path = win32::ProgramPath();
    const std::string folder = win32::ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), '\\');
    EXPECT_NE(folder.back(), '/');
    ASSERT_GT(path.size(), folder.size());
    EXPECT_EQ(path.substr(0, folder.size()), folder);
    EXPECT_EQ(path.find_first_of("\\/", folder.size() + 1), std::string::npos)
        << "the file lies right in the folder";
    EXPECT_TRUE(FileExists(path)) << path;
}

TEST(ProgramFolder, PathBesideNamesAFileInTheFolder) {
    const std::string path = win32::ProgramPath();
    const std::string fileName = path.substr(path.find_last_of("\\/") + 1);
    EXPECT_EQ(fileName, "win32_program_folder_test.exe");
    EXPECT_EQ(win32::PathBeside(fileName), win32::ProgramFolder() + "\\" + fileName);
    EXPECT_TRUE(FileExists(win32::PathBeside(fileName)));
}

TEST(ProgramFolder, WideAnswersSpellTheSamePath) {
    // The build folder's name is plain ASCII: each wide character is the narrow one widened.
    const std::string narrow = win32::PathBeside("tintvis.dll");
    const std::wstring wide = win32::PathBeside(std::wstring_view(L"tintvis.dll"));
    EXPECT_EQ(wide, std::wstring(narrow.begin(), narrow.end()));
    const std::string folder = win32::ProgramFolder();
    EXPECT_EQ(win32::ProgramFolderWide(), std::wstring(folder.begin(), folder.end()));
}

}  // namespace
