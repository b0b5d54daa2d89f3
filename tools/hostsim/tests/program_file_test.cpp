// The shipped hostsim.exe as a file: what the system must have for it to start at all.
#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <string>
#include <vector>

#include "win32/program_folder.h"
#include "win32/unique_handle.h"

namespace {

std::string Lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The DLLs named in the import table of the module, as the loader reads them.
std::vector<std::string> ImportedDlls(HMODULE module) {
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    std::vector<std::string> names;
    if (imports.VirtualAddress == 0) return names;
    for (const auto* entry =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         entry->Name != 0; ++entry)
        names.push_back(Lowered(reinterpret_cast<const char*>(base + entry->Name)));
    return names;
}

// WAV files need nothing of Media Foundation, so hostsim must start where it is missing: its
// functions are found when a song needs them, not imported.
TEST(HostsimProgram, StartsWithoutMediaFoundation) {
    const win32::UniqueModule program(LoadLibraryExA(win32::PathBeside("hostsim.exe").c_str(),
                                                     nullptr, DONT_RESOLVE_DLL_REFERENCES));
    ASSERT_TRUE(program) << "error " << GetLastError();
    const std::vector<std::string> dlls = ImportedDlls(program.get());
    EXPECT_FALSE(dlls.empty());
    for (const std::string& dll : dlls) {
        EXPECT_NE(dll, "mfplat.dll");
        EXPECT_NE(dll, "mfreadwrite.dll");
    }
}

}  // namespace
