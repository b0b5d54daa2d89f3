/*
 * Reads the import tables of PE32 files straight from disk, without loading them, and works out
 * which DLLs a plug-in needs that are neither the system's nor beside it. FindMissingDlls starts a
 * MissingSearch, which gets each file's imports from ReadFileImports and follows those DLLs that
 * lie in the plug-in's folder. ReadFileImports takes the whole file into memory and lets PeFile
 * turn relative virtual addresses into checked file offsets. DescribeMissing then words the
 * result, relying on the order in which the search found it.
 */
#include "import_search.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <set>

#include "win32/paths.h"
#include "text_format/text_format.h"
#include "win32/unique_handle.h"
#include "win32/utf8.h"

namespace hostsim {

using result::Failure;

namespace {

// 256 MiB, or 268435456 bytes, which fits a DWORD: ReadWhole can therefore ask for the file in one
// ReadFile without cutting its size short.
constexpr size_t LargestFile = size_t{256} << 20;

std::string Lower(std::string text) {
    // A negative char is outside what std::tolower accepts, hence the step through unsigned char
    // for the bytes of non-ASCII names.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

result::Result<std::vector<uint8_t>> ReadWhole(const std::string& path) {
    // Writers are not shared with, so the file cannot be open for writing elsewhere while its size
    // and then its bytes are read.
    const win32::UniqueHandle file(CreateFileW(win32::Wide(path).c_str(), GENERIC_READ,
                                               FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                               OPEN_EXISTING, 0, nullptr));
    if (!file) return Failure("cannot open " + path);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart > static_cast<LONGLONG>(LargestFile))
        return Failure(path + " is larger than a plug-in can be");
    std::vector<uint8_t> bytes(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    // An empty file skips the read and comes back as no bytes, which PeFile::Open turns down; a
    // short read counts as a failure.
    if (!bytes.empty() &&
        (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
         read != bytes.size()))
        return Failure("cannot read " + path);
    return bytes;
}

// The bytes of a PE32 file, read through relative virtual addresses, never past the file's end.
class PeFile {
public:
    explicit PeFile(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    // Finds the headers and the sections; false when the file has no PE32 headers.
    bool Open() {
        IMAGE_DOS_HEADER dos;
        if (!Copy(0, dos) || dos.e_magic != IMAGE_DOS_SIGNATURE) return false;
        IMAGE_NT_HEADERS32 nt;
        // e_lfanew is signed: -1 becomes 4294967295 here, an offset that Copy refuses.
        const auto at = static_cast<size_t>(static_cast<uint32_t>(dos.e_lfanew));
        if (!Copy(at, nt) || nt.Signature != IMAGE_NT_SIGNATURE ||
            nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC)
            return false;
        // The import directory is entry 1, so it exists only when the header counts at least two;
        // otherwise a zeroed one stands for no imports.
        imports_ = nt.OptionalHeader.NumberOfRvaAndSizes > IMAGE_DIRECTORY_ENTRY_IMPORT
                       ? nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT]
                       : IMAGE_DATA_DIRECTORY{};
        // The section table follows the optional header at the size the file declares, not at the
        // size of the struct. With the headers at 128 and a declared size of 224 it starts at 128
        // + 24 + 224 = 376.
        size_t section =
            at + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) + nt.FileHeader.SizeOfOptionalHeader;
        for (WORD i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
            IMAGE_SECTION_HEADER header;
            if (!Copy(section + i * sizeof header, header)) return false;
            sections_.push_back(header);
        }
        return true;
    }

    const IMAGE_DATA_DIRECTORY& Imports() const { return imports_; }

    // The file offset of `rva`; npos when no section holds it in the file.
    size_t OffsetOf(uint32_t rva) const {
        for (const IMAGE_SECTION_HEADER& section : sections_) {
            // Either size may be the larger: the raw one is padded to the file's alignment, the
            // virtual one may cover zero-filled memory that the file does not hold. For a section
            // at 0x1000 with 0x200 raw bytes at file offset 0x400 and a virtual size of 0x300,
            // 0x1010 gives 0x410 and 0x1250 gives npos.
            const uint32_t size = std::max(section.Misc.VirtualSize, section.SizeOfRawData);
            if (rva >= section.VirtualAddress && rva - section.VirtualAddress < size) {
                const uint32_t into = rva - section.VirtualAddress;
                if (into >= section.SizeOfRawData) return std::string::npos;
                return size_t{section.PointerToRawData} + into;
            }
        }
        return std::string::npos;
    }

    template <typename T>
    bool CopyAtRva(uint32_t rva, T& value) const {
        const size_t offset = OffsetOf(rva);
        return offset != std::string::npos && Copy(offset, value);
    }

    // The NUL-ended text at `rva`; nothing when it runs past the file.
    std::optional<std::string> TextAt(uint32_t rva) const {
        const size_t offset = OffsetOf(rva);
        // A section header may point beyond the file, so the offset is checked before the
        // subtraction below, which would otherwise wrap.
        if (offset == std::string::npos || offset >= bytes_.size()) return std::nullopt;
        const auto* start = reinterpret_cast<const char*>(bytes_.data() + offset);
        const auto* end = static_cast<const char*>(std::memchr(start, 0, bytes_.size() - offset));
        if (!end) return std::nullopt;
        return std::string(start, end);
    }

private:
    template <typename T>
    bool Copy(size_t offset, T& value) const {
        // The first test keeps the subtraction from wrapping; adding the size to the offset
        // instead could overflow.
        if (offset > bytes_.size() || bytes_.size() - offset < sizeof value) return false;
        std::memcpy(&value, bytes_.data() + offset, sizeof value);
        return true;
    }

    std::vector<uint8_t> bytes_;
    IMAGE_DATA_DIRECTORY imports_{};
    std::vector<IMAGE_SECTION_HEADER> sections_;
};

std::string OrdinalName(uint32_t ordinal) {
    std::string name = "#";
    name += std::to_string(ordinal);
    return name;
}

// What to do about a missing DLL, by the kind of DLL it is.
std::string CureFor(const std::string& name) {
    const std::string lower = Lower(name);
    const auto startsWith = [&](const char* prefix) { return lower.rfind(prefix, 0) == 0; };
    if (startsWith("libstdc++") || startsWith("libgcc_s") || startsWith("libwinpthread") ||
        startsWith("libc++") || startsWith("libunwind"))
        return "link the compiler's runtime statically (-static, or -static-libgcc "
               "-static-libstdc++)";
    // "msvcr1" takes in msvcr100 and msvcr120 but not msvcrt.dll, which has a "t" in that place.
    if (startsWith("msvcp") || startsWith("vcruntime") || startsWith("msvcr1") ||
        startsWith("concrt") || startsWith("ucrtbased"))
        return "link the compiler's runtime statically (/MT), for it is a redistributable that "
               "users need not have";
    return "link its code in, or ship it beside the plug-in";
}

// The folder of the plug-in at `path`, where the DLLs beside it lie: the current one for a plug-in
// named without a folder.
std::string FolderToSearch(const std::string& path) {
    std::string folder = win32::FolderOf(path);
    // With an empty folder, the path built in Visit would begin with a backslash and mean the root
    // of the drive.
    if (folder.empty()) return ".";
    return folder;
}

// Walks the imports depth first, with one set of seen names for the whole walk.
class MissingSearch {
public:
    explicit MissingSearch(const std::string& path) : folder_(FolderToSearch(path)) {}

    // `chain`: the DLLs from the plug-in down to the one at `path`, which is not among them yet.
    void Visit(const std::string& path, std::vector<std::string> chain) {
        const auto imports = ReadFileImports(path);
        // A file that cannot be read or parsed adds nothing and is not reported, so an empty
        // result does not prove that the plug-in itself was readable.
        if (!imports) return;
        chain.push_back(win32::FileNameOf(path));
        for (const ImportedDll& dll : *imports) {
            const std::string key = Lower(dll.name);
            // Each name is handled once, whatever its case, which also ends the walk when two DLLs
            // import each other. A DLL missing for several importers keeps only the chain that
            // reached it first. System DLLs are not followed.
            if (!seen_.insert(key).second || IsSystemDll(dll.name)) continue;
            const std::string beside = folder_ + "\\" + dll.name;
            if (dll.name.find_first_of("\\/:") == std::string::npos && win32::IsFile(beside))
                Visit(beside, chain);
            else
                missing_.push_back({dll.name, {chain.rbegin(), chain.rend()}});
        }
    }

    std::vector<MissingDll> Missing() && { return std::move(missing_); }

private:
    std::string folder_;
    std::set<std::string> seen_;
    std::vector<MissingDll> missing_;
};

}  // namespace

result::Result<std::vector<ImportedDll>> ReadFileImports(const std::string& path) {
    auto bytes = ReadWhole(path);
    if (!bytes) return Failure(bytes.error());
    PeFile file(std::move(*bytes));
    if (!file.Open()) return Failure(path + " has no PE32 headers");
    std::vector<ImportedDll> imports;
    const IMAGE_DATA_DIRECTORY& directory = file.Imports();
    if (directory.VirtualAddress == 0) return imports;
    const auto damaged = [&] { return Failure(path + ": its import table runs past the file"); };
    for (uint32_t at = directory.VirtualAddress;; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        IMAGE_IMPORT_DESCRIPTOR descriptor;
        if (!file.CopyAtRva(at, descriptor)) return damaged();
        // The table ends at a descriptor without a name; the directory's size is not consulted.
        if (descriptor.Name == 0) break;
        const auto name = file.TextAt(descriptor.Name);
        if (!name) return damaged();
        ImportedDll dll{*name, {}};
        // The lookup table is preferred because the table at FirstThunk may hold bound addresses
        // in the file; it serves when there is no lookup table.
        const DWORD lookup = descriptor.OriginalFirstThunk != 0 ? descriptor.OriginalFirstThunk
                                                                : descriptor.FirstThunk;
        for (uint32_t thunkAt = lookup;; thunkAt += sizeof(IMAGE_THUNK_DATA32)) {
            IMAGE_THUNK_DATA32 thunk;
            if (!file.CopyAtRva(thunkAt, thunk)) return damaged();
            if (thunk.u1.AddressOfData == 0) break;
            // The top bit marks an import by number, held in the low 16 bits: 0x8000000C becomes
            // "#12".
            if (IMAGE_SNAP_BY_ORDINAL32(thunk.u1.Ordinal)) {
                dll.functions.push_back(OrdinalName(IMAGE_ORDINAL32(thunk.u1.Ordinal)));
                continue;
            }
            const auto function = file.TextAt(thunk.u1.AddressOfData + 2);  // after the hint
            if (!function) return damaged();
            dll.functions.push_back(*function);
        }
        imports.push_back(std::move(dll));
    }
    return imports;
}

bool IsSystemDll(const std::string& name) {
    const std::string lower = Lower(name);
    // These are API set names, which the loader maps to real DLLs, so no file of that name need
    // exist.
    if (lower.rfind("api-ms-win-", 0) == 0 || lower.rfind("ext-ms-win-", 0) == 0) return true;
    if (name.find_first_of("\\/:") != std::string::npos) return false;
    wchar_t folder[MAX_PATH] = {};
    std::vector<std::string> folders;
    // A length of MAX_PATH or more means the buffer was too small and holds no usable path; that
    // folder is then left out.
    if (const UINT length = GetSystemDirectoryW(folder, MAX_PATH); length > 0 && length < MAX_PATH)
        folders.push_back(win32::Utf8(folder));
    if (const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
        length > 0 && length < MAX_PATH) {
        folders.push_back(win32::Utf8(folder) + "\\system");
        folders.push_back(win32::Utf8(folder));
    }
    for (const std::string& in : folders)
        if (win32::IsFile(in + "\\" + name)) return true;
    return false;
}

std::vector<MissingDll> FindMissingDlls(const std::string& path) {
    MissingSearch search(path);
    search.Visit(path, {});
    return std::move(search).Missing();
}

std::vector<std::string> DescribeMissing(const std::vector<MissingDll>& missing) {
    std::vector<std::string> sentences;
    for (size_t first = 0; first < missing.size();) {
        const std::string cure = CureFor(missing[first].name);
        std::vector<std::string> names{missing[first].name};
        size_t next = first + 1;
        // Only neighbours with the same chain and the same cure share a sentence, so the order of
        // the search is kept.
        for (; next < missing.size() && missing[next].neededBy == missing[first].neededBy &&
               CureFor(missing[next].name) == cure;
             ++next)
            names.push_back(missing[next].name);
        const std::vector<std::string>& neededBy = missing[first].neededBy;
        std::string text = text_format::Joined(names, " and ") + ", needed by " +
                           (neededBy.empty() ? std::string("the DLL") : neededBy[0]);
        // For the chain a.dll, plugin.dll this gives "needed by a.dll, which plugin.dll imports".
        for (size_t i = 1; i < neededBy.size(); ++i) text += ", which " + neededBy[i] + " imports";
        sentences.push_back(text + (names.size() == 1 ? ", is" : ", are") +
                            " not on this system: " + cure);
        first = next;
    }
    return sentences;
}

}  // namespace hostsim
