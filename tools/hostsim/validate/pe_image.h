// What the validator reads of a DLL's own headers: the file's format before it is loaded, and
// from the loaded image its exports, its imports, its entry point and its thread-local callbacks.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "result/result.h"

namespace hostsim {

// Reads the headers of the file at `path` without loading it: what they say of a DLL that a
// 32-bit x86 process can load, or why the file is no such DLL.
result::Result<std::string> ReadFileFormat(const std::string& path);

struct ImportedDll {
    std::string name;
    std::vector<std::string> functions;  // by name; "#N" for one imported by ordinal
};

struct ImageFacts {
    std::vector<std::string> exports;  // by name; "#N" for one exported by ordinal only
    std::vector<ImportedDll> imports;
    uint32_t entryPoint = 0;  // relative address; 0 when there is none
    size_t tlsCallbacks = 0;
    bool hasTlsDirectory = false;
};

// Reads the headers of a module loaded in this process.
ImageFacts ReadImageFacts(HMODULE module);

// "tintvis.dll+0x1A20" for an address in the module that spans `moduleSize` bytes from
// `moduleBase`, else the address alone ("0x00000000").
std::string DescribeAddress(uint32_t address, uint32_t moduleBase, uint32_t moduleSize,
                            const std::string& moduleName);

}  // namespace hostsim
