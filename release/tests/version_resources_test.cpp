// The version resource of each shipped file, read the way Windows reads it for the file's
// properties (GetFileVersionInfo and VerQueryValue): the product, a description, the file's own
// name, its kind, and the project's version in the numbers and in the texts. The expected
// version and product come from the build (project() in the top CMakeLists.txt), not from the
// files.
#include <windows.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/test_helpers.h"
#include "win32/program_folder.h"
#include "win32/utf8.h"

namespace {

struct ShippedFile {
    const char* name;
    DWORD fileType;  // VFT_APP or VFT_DLL
};

// What a failing case prints: the file.
void PrintTo(const ShippedFile& file, std::ostream* out) { *out << file.name; }

const ShippedFile ShippedFiles[] = {
    {"tintvis.dll", VFT_DLL},  {"blockpeek.exe", VFT_APP},  {"hostsim.exe", VFT_APP},
    {"blockpub.exe", VFT_APP}, {"viewershot.exe", VFT_APP}, {"formconv.exe", VFT_APP},
};

struct ProjectVersion {
    unsigned major = 0, minor = 0, patch = 0;
};

ProjectVersion ExpectedVersion() {
    ProjectVersion version;
    EXPECT_EQ(
        std::sscanf(RELEASE_VERSION, "%u.%u.%u", &version.major, &version.minor, &version.patch), 3)
        << RELEASE_VERSION;
    return version;
}

class VersionResource : public testing::TestWithParam<ShippedFile> {
protected:
    void SetUp() override {
        const std::wstring path = win32::PathBeside(win32::Wide(GetParam().name));
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
        ASSERT_NE(size, 0u) << GetParam().name << " has no version resource, error "
                            << GetLastError();
        block_.resize(size);
        ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block_.data()));
    }

    // The value at `path` in the block, or null when there is none.
    const void* Query(const std::wstring& path) {
        void* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(block_.data(), path.c_str(), &value, &length) || length == 0)
            return nullptr;
        return value;
    }

    // The text `name` in the block's first language, as the file's properties show it.
    std::string Text(const wchar_t* name) {
        const auto* translation = static_cast<const WORD*>(Query(L"\\VarFileInfo\\Translation"));
        if (translation == nullptr) return "(no translation)";
        char language[32];
        std::snprintf(language, sizeof language, "\\StringFileInfo\\%04X%04X\\", translation[0],
                      translation[1]);
        const auto* text = static_cast<const wchar_t*>(Query(win32::Wide(language) + name));
        return text == nullptr ? "(none)" : win32::Utf8(text);
    }

private:
    std::vector<BYTE> block_;
};

TEST_P(VersionResource, CarriesTheProjectsVersionInItsNumbers) {
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(Query(L"\\"));
    ASSERT_NE(fixed, nullptr) << "no fixed part";
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    const ProjectVersion version = ExpectedVersion();
    // Each 32-bit half holds two parts of the version, the higher part in its high word.
    const DWORD high = DWORD{version.major} << 16 | version.minor;
    const DWORD low = DWORD{version.patch} << 16;
    EXPECT_EQ(fixed->dwFileVersionMS, high);
    EXPECT_EQ(fixed->dwFileVersionLS, low);
    EXPECT_EQ(fixed->dwProductVersionMS, high);
    EXPECT_EQ(fixed->dwProductVersionLS, low);
    EXPECT_EQ(fixed->dwFileType, GetParam().fileType);
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
    EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u) << "no debug or pre-release flag";
}

TEST_P(VersionResource, NamesTheProductTheFileAndWhatItIs) {
    EXPECT_EQ(Text(L"ProductName"), RELEASE_PRODUCT_NAME);
    EXPECT_EQ(Text(L"ProductVersion"), RELEASE_VERSION);
    EXPECT_EQ(Text(L"FileVersion"), RELEASE_VERSION);
    EXPECT_EQ(Text(L"OriginalFilename"), GetParam().name);
    const std::string description = Text(L"FileDescription");
    EXPECT_NE(description, "(none)");
    EXPECT_GE(description.size(), 10u) << description;
}

INSTANTIATE_TEST_SUITE_P(Shipped, VersionResource, testing::ValuesIn(ShippedFiles),
                         test_helpers::CaseName);

}  // namespace
