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

// Where a DLL asks to lie in a process, as its headers say.
struct FilePlacement {
    uint32_t base = 0;         // the address it is linked for (ImageBase)
    uint32_t size = 0;         // the bytes its image spans from there (SizeOfImage)
    bool relocatable = false;  // it has a relocation table, so Windows can load it elsewhere
};

// Reads the placement of the 32-bit DLL at `path` from its headers, without loading it; or why
// they cannot be read.
result::Result<FilePlacement> ReadFilePlacement(const std::string& path);

struct ImportedDll {
    std::string name;
    std::vector<std::string> functions;  // by name; "#N" for one imported by ordinal
};

struct ImageFacts {
    std::vector<std::string> exports;  // by name; "#N" for one exported by ordinal only
    // Those of them that lie outside the image's code: variables, not functions.
    std::vector<std::string> dataExports;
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
