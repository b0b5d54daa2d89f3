/*
 * Finds the import address table entry through which a loaded module calls a named function, and
 * swaps the pointer in it. Lookups go through FindImportSlot, which walks the headers of the
 * mapped image. PatchImport writes to the slot it returns, and ImportPatch uses that twice, once
 * to install and once to put the old pointer back.
 */
#include "import_patch.h"

#include <cstdint>

namespace plugin_probe {
namespace {

// Offsets in the headers of a loaded image count from its base address, which is what an HMODULE
// holds.
template <typename T>
T* AtOffset(HMODULE module, DWORD offset) {
    return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(module) + offset);
}

const IMAGE_DATA_DIRECTORY& ImportDirectory(HMODULE module) {
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
    const auto* nt = AtOffset<const IMAGE_NT_HEADERS>(module, static_cast<DWORD>(dos->e_lfanew));
    return nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
}

// The table entry through which `module` calls `functionName` of `dllName`, or null.
void** FindImportSlot(HMODULE module, const char* dllName, const char* functionName) {
    const IMAGE_DATA_DIRECTORY& directory = ImportDirectory(module);
    if (directory.VirtualAddress == 0) {
        return nullptr;
    }
    for (auto* descriptor = AtOffset<IMAGE_IMPORT_DESCRIPTOR>(module, directory.VirtualAddress);
         descriptor->Name != 0; ++descriptor) {
        if (lstrcmpiA(AtOffset<const char>(module, descriptor->Name), dllName) != 0) {
            continue;
        }
        // The names live in the lookup table; the address table beside it holds what is called.
        const DWORD lookupOffset = descriptor->OriginalFirstThunk != 0
                                       ? descriptor->OriginalFirstThunk
                                       : descriptor->FirstThunk;
        auto* lookup = AtOffset<IMAGE_THUNK_DATA>(module, lookupOffset);
        auto* address = AtOffset<IMAGE_THUNK_DATA>(module, descriptor->FirstThunk);
        // The two tables run in step, so a match at lookup entry n gives the slot at address entry
        // n; a zero entry ends the list.
        for (; lookup->u1.AddressOfData != 0; ++lookup, ++address) {
            // An import by ordinal has no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(lookup->u1.Ordinal)) {
                continue;
            }
            const auto* byName = AtOffset<const IMAGE_IMPORT_BY_NAME>(
                module, static_cast<DWORD>(lookup->u1.AddressOfData));
            if (lstrcmpA(reinterpret_cast<const char*>(byName->Name), functionName) == 0) {
                return reinterpret_cast<void**>(&address->u1.Function);
            }
        }
    }
    return nullptr;
}

}  // namespace

bool ImportsFunction(HMODULE module, const char* dllName, const char* functionName) {
    return FindImportSlot(module, dllName, functionName) != nullptr;
}

void* PatchImport(HMODULE module, const char* dllName, const char* functionName,
                  void* replacement) {
    void** slot = FindImportSlot(module, dllName, functionName);
    if (slot == nullptr) {
        return nullptr;
    }
    DWORD oldProtection = 0;
    // The table may lie in read-only memory, so it is opened for the write and its former
    // protection put back afterwards.
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &oldProtection);
    void* previous = *slot;
    *slot = replacement;
    VirtualProtect(slot, sizeof *slot, oldProtection, &oldProtection);
    FlushInstructionCache(GetCurrentProcess(), slot, sizeof *slot);
    return previous;
}

// Only the pointers to the two names are kept, and the destructor searches with them again, so
// both strings must outlive the patch.
ImportPatch::ImportPatch(HMODULE module, const char* dllName, const char* functionName,
                         void* replacement)
    : module_(module),
      dllName_(dllName),
      functionName_(functionName),
      original_(PatchImport(module, dllName, functionName, replacement)) {}

ImportPatch::~ImportPatch() {
    if (original_ != nullptr) {
        PatchImport(module_, dllName_, functionName_, original_);
    }
}

}  // namespace plugin_probe
