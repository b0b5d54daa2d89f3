// Interposition through a loaded module's import address table: the module's own calls of an
// imported function go wherever its table entry points, so replacing that entry sees (and can
// steer) every call the module makes, and nothing else in the process.
#pragma once

#include <windows.h>

namespace plugin_probe {

// Replaces the entry of `functionName` imported from `dllName` (compared without regard to case,
// e.g. "kernel32.dll") in `module`'s import address table with `replacement`. Returns the entry
// it replaced, or null when the module does not import that function by name (then nothing
// changes). Patching with the returned value restores the original.
void* PatchImport(HMODULE module, const char* dllName, const char* functionName, void* replacement);

// Whether `module` imports `functionName` from `dllName` by name.
bool ImportsFunction(HMODULE module, const char* dllName, const char* functionName);

// A patch for the lifetime of the object; the original entry comes back when it is destroyed.
class ImportPatch {
public:
    ImportPatch(HMODULE module, const char* dllName, const char* functionName, void* replacement);
    ~ImportPatch();
    ImportPatch(const ImportPatch&) = delete;
    ImportPatch& operator=(const ImportPatch&) = delete;

    // The function the entry pointed to before; null when the import was not found.
    void* Original() const { return original_; }
    bool Installed() const { return original_ != nullptr; }

private:
    HMODULE module_;
    const char* dllName_;
    const char* functionName_;
    void* original_;
};

}  // namespace plugin_probe
