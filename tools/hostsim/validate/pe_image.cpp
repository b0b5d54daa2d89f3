#include "pe_image.h"

#include <algorithm>
#include <cstddef>

#include "text_format/text_format.h"
#include "win32/system_message.h"
#include "win32/unique_handle.h"
#include "win32/utf8.h"

namespace hostsim {

using result::Failure;
using text_format::Hex;

namespace {

std::string MachineName(WORD machine) {
    switch (machine) {
        case IMAGE_FILE_MACHINE_I386:
            return "x86 (i386)";
        case IMAGE_FILE_MACHINE_AMD64:
            return "x64";
        case IMAGE_FILE_MACHINE_ARMNT:
            return "ARM";
        case 0xAA64:
            return "ARM64";
        case IMAGE_FILE_MACHINE_IA64:
            return "Itanium";
        default:
            // An unlisted type is still reported, by its number.
            return "machine " + Hex(machine, 4);
    }
}

// Reads `size` bytes at `offset` of the file; false when the file is shorter.
bool ReadAt(HANDLE file, uint32_t offset, void* into, DWORD size) {
    LARGE_INTEGER at;
    at.QuadPart = offset;
    DWORD read = 0;
    // At the end of a file ReadFile succeeds with fewer bytes, so the count must be compared too.
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
           ReadFile(file, into, size, &read, nullptr) && read == size;
}

template <typename T>
const T* At(HMODULE module, DWORD offset) {
    // A module handle is the address at which the image is mapped, so a relative virtual address
    // can simply be added to it. This does not hold for a file's raw bytes.
    return reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(module) + offset);
}

// Whether the relative address `rva` of a loaded module lies in a section of code.
bool InCode(HMODULE module, DWORD rva) {
    const auto* dos = At<IMAGE_DOS_HEADER>(module, 0);
    const auto* nt = At<IMAGE_NT_HEADERS32>(module, static_cast<DWORD>(dos->e_lfanew));
    const auto* section = At<IMAGE_SECTION_HEADER>(
        module, static_cast<DWORD>(dos->e_lfanew) + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) +
                    nt->FileHeader.SizeOfOptionalHeader);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
        const DWORD size = std::max(section->Misc.VirtualSize, section->SizeOfRawData);
        if (rva >= section->VirtualAddress && rva - section->VirtualAddress < size)
            return (section->Characteristics & (IMAGE_SCN_MEM_EXECUTE | IMAGE_SCN_CNT_CODE)) != 0;
    }
    return false;
}

// "#12" for the function of ordinal 12 (built by appending: GCC 12 warns of a false overlap when a
// string is put in front of a temporary one).
std::string OrdinalName(uint32_t ordinal) {
    std::string name = "#";
    name += std::to_string(ordinal);
    return name;
}

}  // namespace

std::string DescribeAddress(uint32_t address, uint32_t moduleBase, uint32_t moduleSize,
                            const std::string& moduleName) {
    // The base is tested first, so the subtraction cannot wrap. With base 0x10000000 and size
    // 0x5000, address 0x10001234 is given as the name and offset 0x1234, while 0x10005000 is
    // already outside. A base of 0 means that no module is known.
    if (moduleBase != 0 && address >= moduleBase && address - moduleBase < moduleSize)
        return moduleName + "+" + Hex(address - moduleBase, 4);
    return Hex(address, 8);
}

result::Result<std::string> ReadFileFormat(const std::string& path) {
    const std::wstring wide = win32::Wide(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return Failure("no file at " + path);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Failure(path + " is a folder");
    const win32::UniqueHandle file(CreateFileW(wide.c_str(), GENERIC_READ,
                                               FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                               OPEN_EXISTING, 0, nullptr));
    if (!file)
        return Failure("the file cannot be opened: " + win32::SystemErrorText(GetLastError()));
    LARGE_INTEGER size{};
    GetFileSizeEx(file.get(), &size);
    if (size.QuadPart == 0) return Failure("not a Windows program file: the file is empty");
    IMAGE_DOS_HEADER dos{};
    // A file shorter than the header is read as far as it goes, to tell one that starts as a
    // program but is cut off from one that is none.
    const auto headerBytes = static_cast<DWORD>(std::min<LONGLONG>(size.QuadPart, sizeof dos));
    if (!ReadAt(file.get(), 0, &dos, headerBytes) || dos.e_magic != IMAGE_DOS_SIGNATURE)
        return Failure("not a Windows program file: it does not start with \"MZ\"");
    if (headerBytes < sizeof dos)
        return Failure("not a Windows program file: it starts with \"MZ\" but holds only " +
                       std::to_string(size.QuadPart) + " bytes, too few for the " +
                       std::to_string(sizeof dos) + "-byte header that begins every one");
    const auto headerAt = static_cast<uint32_t>(dos.e_lfanew);
    DWORD signature = 0;
    IMAGE_FILE_HEADER header{};
    WORD magic = 0;
    if (!ReadAt(file.get(), headerAt, &signature, sizeof signature) ||
        signature != IMAGE_NT_SIGNATURE ||
        !ReadAt(file.get(), headerAt + 4, &header, sizeof header) ||
        !ReadAt(file.get(), headerAt + 4 + sizeof header, &magic, sizeof magic))
        return Failure("an MZ file without a PE header (a DOS program, or a damaged file)");
    const bool isDll = (header.Characteristics & IMAGE_FILE_DLL) != 0;
    const bool is32 =
        header.Machine == IMAGE_FILE_MACHINE_I386 && magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC;
    const std::string seen =
        std::string(magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC ? "a PE32+ (64-bit) " : "a PE32 ") +
        (isDll ? "DLL" : "program, not a DLL,") + " for " + MachineName(header.Machine) + ", " +
        std::to_string(header.NumberOfSections) + " sections, " + std::to_string(size.QuadPart) +
        " bytes";
    if (!is32) return Failure(seen + ": a 32-bit host cannot load it");
    if (!isDll) return Failure(seen);
    return seen;
}

result::Result<FilePlacement> ReadFilePlacement(const std::string& path) {
    const win32::UniqueHandle file(CreateFileW(win32::Wide(path).c_str(), GENERIC_READ,
                                               FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                               OPEN_EXISTING, 0, nullptr));
    if (!file)
        return Failure("the file cannot be opened: " + win32::SystemErrorText(GetLastError()));
    IMAGE_DOS_HEADER dos{};
    IMAGE_NT_HEADERS32 nt{};
    if (!ReadAt(file.get(), 0, &dos, sizeof dos) || dos.e_magic != IMAGE_DOS_SIGNATURE ||
        !ReadAt(file.get(), static_cast<uint32_t>(dos.e_lfanew), &nt, sizeof nt) ||
        nt.Signature != IMAGE_NT_SIGNATURE ||
        nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC)
        return Failure("no PE32 headers");
    FilePlacement placement;
    placement.base = nt.OptionalHeader.ImageBase;
    placement.size = nt.OptionalHeader.SizeOfImage;
    // Marked as without one, or without the table itself: either way nothing to move it by.
    const bool stripped = (nt.FileHeader.Characteristics & IMAGE_FILE_RELOCS_STRIPPED) != 0;
    const bool hasTable =
        nt.OptionalHeader.NumberOfRvaAndSizes > IMAGE_DIRECTORY_ENTRY_BASERELOC &&
        nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_BASERELOC].VirtualAddress != 0 &&
        nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_BASERELOC].Size != 0;
    placement.relocatable = !stripped && hasTable;
    return placement;
}

ImageFacts ReadImageFacts(HMODULE module) {
    ImageFacts facts;
    const auto* dos = At<IMAGE_DOS_HEADER>(module, 0);
    const auto* nt = At<IMAGE_NT_HEADERS32>(module, static_cast<DWORD>(dos->e_lfanew));
    const IMAGE_OPTIONAL_HEADER32& optional = nt->OptionalHeader;
    facts.entryPoint = optional.AddressOfEntryPoint;

    const auto directory = [&](int entry) -> const IMAGE_DATA_DIRECTORY& {
        return optional.DataDirectory[entry];
    };
    if (const IMAGE_DATA_DIRECTORY& exports = directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
        exports.VirtualAddress != 0) {
        const auto* table = At<IMAGE_EXPORT_DIRECTORY>(module, exports.VirtualAddress);
        const auto* names = At<DWORD>(module, table->AddressOfNames);
        const auto* ordinals = At<WORD>(module, table->AddressOfNameOrdinals);
        const auto* functions = At<DWORD>(module, table->AddressOfFunctions);
        // An export inside the export table itself forwards to a function of another DLL.
        const auto isData = [&](DWORD function) {
            const bool forwarded = function >= exports.VirtualAddress &&
                                   function - exports.VirtualAddress < exports.Size;
            return !forwarded && !InCode(module, function);
        };
        std::vector<bool> named(table->NumberOfFunctions, false);
        for (DWORD i = 0; i < table->NumberOfNames; ++i) {
            facts.exports.push_back(At<char>(module, names[i]));
            if (ordinals[i] < named.size()) {
                named[ordinals[i]] = true;
                if (isData(functions[ordinals[i]]))
                    facts.dataExports.push_back(facts.exports.back());
            }
        }
        for (DWORD i = 0; i < table->NumberOfFunctions; ++i)
            if (!named[i] && functions[i] != 0) {
                facts.exports.push_back(OrdinalName(table->Base + i));
                if (isData(functions[i])) facts.dataExports.push_back(facts.exports.back());
            }
    }
    if (const IMAGE_DATA_DIRECTORY& imports = directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
        imports.VirtualAddress != 0) {
        for (const auto* descriptor = At<IMAGE_IMPORT_DESCRIPTOR>(module, imports.VirtualAddress);
             descriptor->Name != 0; ++descriptor) {
            ImportedDll dll{At<char>(module, descriptor->Name), {}};
            // The names stay in the lookup table; the loader has overwritten the address table.
            const DWORD lookup = descriptor->OriginalFirstThunk != 0
                                     ? descriptor->OriginalFirstThunk
                                     : descriptor->FirstThunk;
            for (const auto* thunk = At<IMAGE_THUNK_DATA32>(module, lookup);
                 thunk->u1.AddressOfData != 0; ++thunk) {
                if (IMAGE_SNAP_BY_ORDINAL32(thunk->u1.Ordinal))
                    dll.functions.push_back(OrdinalName(IMAGE_ORDINAL32(thunk->u1.Ordinal)));
                else
                    dll.functions.push_back(
                        At<IMAGE_IMPORT_BY_NAME>(module, thunk->u1.AddressOfData)->Name);
            }
            facts.imports.push_back(std::move(dll));
        }
    }
    if (const IMAGE_DATA_DIRECTORY& tls = directory(IMAGE_DIRECTORY_ENTRY_TLS);
        tls.VirtualAddress != 0) {
        facts.hasTlsDirectory = true;
        const auto* table = At<IMAGE_TLS_DIRECTORY32>(module, tls.VirtualAddress);
        // The callbacks are an absolute, null-ended list of addresses.
        if (table->AddressOfCallBacks != 0)
            for (const auto* callback = reinterpret_cast<const DWORD*>(
                     static_cast<uintptr_t>(table->AddressOfCallBacks));
                 *callback != 0; ++callback)
                ++facts.tlsCallbacks;
    }
    return facts;
}

}  // namespace hostsim
