// The resources inside blockpeek.exe, read from the file as data: the form description, the
// application icon, and beside them the version and nothing else.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <windows.h>

#include "testing/module_resources.h"
#include "win32/program_folder.h"
#include "win32/unique_handle.h"

namespace {

class ViewerResources : public testing::Test {
protected:
    void SetUp() override {
        module_.reset(LoadLibraryExA(win32::PathBeside("blockpeek.exe").c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE));
        ASSERT_TRUE(module_) << "error " << GetLastError();
    }

    std::span<const uint8_t> Resource(const char* name, const char* type) {
        HRSRC found = FindResourceA(module_.get(), name, type);
        if (found == nullptr) return {};
        HGLOBAL loaded = LoadResource(module_.get(), found);
        const auto* bytes = static_cast<const uint8_t*>(LockResource(loaded));
        return {bytes, SizeofResource(module_.get(), found)};
    }
    HMODULE Module() const { return module_.get(); }

private:
    win32::UniqueModule module_;
};

uint16_t Word(std::span<const uint8_t> bytes, std::size_t at) {
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}
uint32_t Dword(std::span<const uint8_t> bytes, std::size_t at) {
    return static_cast<uint32_t>(Word(bytes, at)) | static_cast<uint32_t>(Word(bytes, at + 2))
                                                        << 16;
}

TEST_F(ViewerResources, FormDescriptionIsABinaryStreamOfTForm1) {
    const auto stream = Resource("TFORM1", MAKEINTRESOURCEA(10));  // RT_RCDATA
    ASSERT_GE(stream.size(), 4u + 7u + 6u) << "no RT_RCDATA resource TFORM1";
    EXPECT_EQ(std::string(stream.begin(), stream.begin() + 4), "TPF0");
    // The top component follows the signature: its class name, then its name, each a length
    // byte and that many characters.
    const std::string head(stream.begin() + 4, stream.begin() + 4 + 13);
    EXPECT_EQ(head, std::string("\x06TForm1\x05"
                                "Form1"));
}

TEST_F(ViewerResources, MainIconHoldsOne32By32ImageOf16Colours) {
    const auto group = Resource("MAINICON", MAKEINTRESOURCEA(14));  // RT_GROUP_ICON
    // The group: reserved 0, type 1 (icon), count, then one 14-byte entry per image.
    ASSERT_GE(group.size(), 6u + 14u) << "no RT_GROUP_ICON resource MAINICON";
    EXPECT_EQ(Word(group, 0), 0u);
    EXPECT_EQ(Word(group, 2), 1u);
    ASSERT_EQ(Word(group, 4), 1u) << "exactly one image";
    ASSERT_EQ(group.size(), 6u + 14u);
    const auto entry = group.subspan(6);
    EXPECT_EQ(entry[0], 32u) << "width";
    EXPECT_EQ(entry[1], 32u) << "height";
    EXPECT_EQ(entry[2], 16u) << "colours";
    EXPECT_EQ(Word(entry, 6), 4u) << "bits per pixel";
    const uint32_t imageSize = Dword(entry, 8);
    const uint16_t imageId = Word(entry, 12);

    const auto image = Resource(MAKEINTRESOURCEA(imageId), MAKEINTRESOURCEA(3));  // RT_ICON
    ASSERT_GE(image.size(), 40u) << "no RT_ICON image " << imageId;
    EXPECT_EQ(image.size(), imageSize);
    // A BITMAPINFOHEADER whose height counts the colour image and the mask below it.
    EXPECT_EQ(Dword(image, 0), 40u);
    EXPECT_EQ(Dword(image, 4), 32u);
    EXPECT_EQ(Dword(image, 8), 64u);
    EXPECT_EQ(Word(image, 12), 1u) << "planes";
    EXPECT_EQ(Word(image, 14), 4u) << "bits per pixel";
    // Header, 16 palette entries, 32 rows of 16 bytes of colour, 32 rows of 4 bytes of mask.
    EXPECT_EQ(image.size(), 40u + 16u * 4u + 32u * 16u + 32u * 4u);
}

// The form, the icon (its group and the one image the group names) and the version that
// Windows shows in the file's properties: no other resource.
TEST_F(ViewerResources, CarriesItsFormItsIconAndItsVersionAndNothingElse) {
    const auto group = Resource("MAINICON", MAKEINTRESOURCEA(14));  // RT_GROUP_ICON
    ASSERT_EQ(group.size(), 6u + 14u) << "no RT_GROUP_ICON resource MAINICON of one image";
    std::string image = "#3 #";
    image += std::to_string(Word(group, 6 + 12));
    std::vector<std::string> expected = {"#10 TFORM1", "#14 MAINICON", image, "#16 #1"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(test_helpers::ModuleResources(Module()), expected);
}

}  // namespace
