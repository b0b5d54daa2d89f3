// The shape of the shipped DLL, read from its own headers as loaded: one export found by name,
// system libraries only, no entry point and no writable data of its own, one resource.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include "testing/module_resources.h"
#include "testing/plugin/tintvis_test_support.h"

namespace tintvis_test {
namespace {

class PluginModule : public testing::Test {
protected:
    void SetUp() override {
        module_ = LoadPluginBesideProgram();
        ASSERT_NE(module_, nullptr) << "tintvis.dll not loaded, error " << GetLastError();
        base_ = reinterpret_cast<const uint8_t*>(module_);
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base_);
        nt_ = reinterpret_cast<const IMAGE_NT_HEADERS*>(base_ + dos->e_lfanew);
    }
    void TearDown() override {
        if (module_ != nullptr) {
            FreeLibrary(module_);
        }
    }

    const IMAGE_DATA_DIRECTORY& Directory(int entry) const {
        return nt_->OptionalHeader.DataDirectory[entry];
    }
    template <typename T>
    const T* At(DWORD offset) const {
        return reinterpret_cast<const T*>(base_ + offset);
    }

    HMODULE module_ = nullptr;
    const uint8_t* base_ = nullptr;
    const IMAGE_NT_HEADERS* nt_ = nullptr;
};

TEST_F(PluginModule, ExportsOnlyJukoraPluginMainUndecorated) {
    const IMAGE_DATA_DIRECTORY& directory = Directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    ASSERT_NE(directory.VirtualAddress, 0u);
    const auto* exports = At<IMAGE_EXPORT_DIRECTORY>(directory.VirtualAddress);
    EXPECT_EQ(exports->NumberOfFunctions, 1u);
    ASSERT_EQ(exports->NumberOfNames, 1u);
    const char* name = At<char>(*At<DWORD>(exports->AddressOfNames));
    EXPECT_STREQ(name, "JukoraPluginMain");

    EXPECT_NE(FindPluginMain(module_), nullptr);
    EXPECT_EQ(GetProcAddress(module_, "_JukoraPluginMain"), nullptr);
}

TEST_F(PluginModule, ImportsSystemLibrariesOnly) {
    const char* const allowed[] = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll"};
    const IMAGE_DATA_DIRECTORY& directory = Directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
    ASSERT_NE(directory.VirtualAddress, 0u);
    int libraries = 0;
    for (const auto* descriptor = At<IMAGE_IMPORT_DESCRIPTOR>(directory.VirtualAddress);
         descriptor->Name != 0; ++descriptor, ++libraries) {
        const char* name = At<char>(descriptor->Name);
        bool isSystem = false;
        for (const char* system : allowed) {
            isSystem = isSystem || lstrcmpiA(name, system) == 0;
        }
        EXPECT_TRUE(isSystem) << name;
    }
    EXPECT_GT(libraries, 0);
}

// What the plug-in calls, and nothing more: the drawing calls, the heap of each instance, the
// length of the display name; and the block copy and fill that the build lets the compiler call
// in msvcrt.dll. A function outside this table is a new dependency of the DLL.
struct AllowedImport {
    const char* library;
    const char* function;
};

const AllowedImport allowedImports[] = {
    {"gdi32.dll", "CreateSolidBrush"}, {"gdi32.dll", "DeleteObject"},
    {"user32.dll", "GetDC"},           {"user32.dll", "FillRect"},
    {"user32.dll", "ReleaseDC"},       {"kernel32.dll", "GetProcessHeap"},
    {"kernel32.dll", "HeapAlloc"},     {"kernel32.dll", "HeapFree"},
    {"kernel32.dll", "lstrlenA"},      {"msvcrt.dll", "memcpy"},
    {"msvcrt.dll", "memset"},
};

TEST_F(PluginModule, ImportsOnlyTheFunctionsItCalls) {
    const IMAGE_DATA_DIRECTORY& directory = Directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
    ASSERT_NE(directory.VirtualAddress, 0u);
    int functions = 0;
    for (const auto* descriptor = At<IMAGE_IMPORT_DESCRIPTOR>(directory.VirtualAddress);
         descriptor->Name != 0; ++descriptor) {
        const char* library = At<char>(descriptor->Name);
        // The names stay in the lookup table; the address table is overwritten by the loader.
        for (const auto* thunk = At<IMAGE_THUNK_DATA32>(descriptor->OriginalFirstThunk);
             thunk->u1.AddressOfData != 0; ++thunk, ++functions) {
            ASSERT_FALSE(IMAGE_SNAP_BY_ORDINAL32(thunk->u1.Ordinal)) << library << " by ordinal";
            const char* function = At<IMAGE_IMPORT_BY_NAME>(thunk->u1.AddressOfData)->Name;
            bool allowed = false;
            for (const AllowedImport& import : allowedImports) {
                allowed = allowed || (lstrcmpiA(library, import.library) == 0 &&
                                      std::string(function) == import.function);
            }
            EXPECT_TRUE(allowed) << library << " " << function;
        }
    }
    EXPECT_GT(functions, 0);
}

// Loading and unloading run no code of the plug-in, and there is no mutable data that
// instances could share: the only writable section is the one the loader fills with imports.
TEST_F(PluginModule, HasNoEntryPointTlsOrWritableDataOfItsOwn) {
    EXPECT_EQ(nt_->OptionalHeader.AddressOfEntryPoint, 0u);
    EXPECT_EQ(Directory(IMAGE_DIRECTORY_ENTRY_TLS).VirtualAddress, 0u);

    const DWORD imports = Directory(IMAGE_DIRECTORY_ENTRY_IMPORT).VirtualAddress;
    // The section table follows the optional header.
    const auto* section = reinterpret_cast<const IMAGE_SECTION_HEADER*>(
        reinterpret_cast<const uint8_t*>(&nt_->OptionalHeader) +
        nt_->FileHeader.SizeOfOptionalHeader);
    for (int index = 0; index < nt_->FileHeader.NumberOfSections; ++index, ++section) {
        if ((section->Characteristics & IMAGE_SCN_MEM_WRITE) == 0) {
            continue;
        }
        const std::string name(reinterpret_cast<const char*>(section->Name),
                               strnlen(reinterpret_cast<const char*>(section->Name), 8));
        const bool holdsImports = imports >= section->VirtualAddress &&
                                  imports < section->VirtualAddress + section->Misc.VirtualSize;
        EXPECT_TRUE(holdsImports) << "writable section " << name;
    }
}

// Its one resource is its version, which Windows shows in the file's properties; the section that
// holds it is read-only (the test above).
TEST_F(PluginModule, CarriesItsVersionAsItsOneResource) {
    EXPECT_EQ(test_helpers::ModuleResources(module_), std::vector<std::string>{"#16 #1"});
}

TEST_F(PluginModule, LoadsAndUnloadsRepeatedly) {
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        HMODULE again = LoadPluginBesideProgram();
        ASSERT_EQ(again, module_);
        EXPECT_NE(FindPluginMain(again), nullptr);
        EXPECT_TRUE(FreeLibrary(again));
    }
    ASSERT_TRUE(FreeLibrary(module_));
    module_ = nullptr;
    EXPECT_EQ(GetModuleHandleW(L"tintvis.dll"), nullptr);

    module_ = LoadPluginBesideProgram();
    ASSERT_NE(module_, nullptr);
    EXPECT_NE(FindPluginMain(module_), nullptr);
}

}  // namespace
}  // namespace tintvis_test
