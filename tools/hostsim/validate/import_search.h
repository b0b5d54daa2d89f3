// A DLL's imports read from its file, before anything loads it, and looked for as the loader
// looks for them when the host loads the DLL by its full path: in the DLL's own folder first,
// then in the system's folders. A DLL found beside it brings imports of its own, looked for in
// turn; one found nowhere is the reason the DLL will not load on this system.
#pragma once

#include <string>
#include <vector>

#include "pe_image.h"
#include "result/result.h"

namespace hostsim {

// The imports of the 32-bit DLL at `path` (UTF-8), from its import table; or why it cannot be read.
result::Result<std::vector<ImportedDll>> ReadFileImports(const std::string& path);

struct MissingDll {
    std::string name;                   // as imported
    std::vector<std::string> neededBy;  // who imports it: the DLL that does, then whom that serves
};

// Every DLL that the DLL at `path` needs, directly or through DLLs beside it, and that is on
// this system neither beside it nor among the system's.
std::vector<MissingDll> FindMissingDlls(const std::string& path);

// "libstdc++-6.dll, needed by plugin.dll, is not on this system: link the compiler's runtime
// statically": one sentence for the DLLs that the same DLL needs and that have the same cure.
std::vector<std::string> DescribeMissing(const std::vector<MissingDll>& missing);

// Whether `name` is a DLL of the system: one in its folders, or an API set that the loader
// resolves to one.
bool IsSystemDll(const std::string& name);

}  // namespace hostsim
