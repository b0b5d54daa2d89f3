// The file: its format, its one export, its imports, and whether loading runs code of its own.
#include <cctype>

#include "checks.h"
#include "pe_image.h"
#include "text_format.h"

namespace hostsim {

using text_format::Joined;

namespace {

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    for (size_t i = 0; prefix[i] != '\0'; ++i)
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

// A DLL of the system: one in the system folder, or an API set that the loader resolves to one.
bool IsSystemDll(const std::string& name) {
    if (StartsWithNoCase(name, "api-ms-win-") || StartsWithNoCase(name, "ext-ms-win-")) return true;
    char folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || name.find_first_of("\\/:") != std::string::npos)
        return false;
    const DWORD attributes = GetFileAttributesA((std::string(folder) + "\\" + name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The imports, each DLL with its functions while the list stays short, with their counts after.
std::string ListImports(const std::vector<ImportedDll>& imports) {
    size_t functions = 0;
    for (const ImportedDll& dll : imports) functions += dll.functions.size();
    std::vector<std::string> parts;
    for (const ImportedDll& dll : imports)
        parts.push_back(functions <= 20 ? dll.name + " (" + Joined(dll.functions) + ")"
                                        : dll.name + " (" + std::to_string(dll.functions.size()) +
                                              " functions)");
    return Joined(parts, "; ");
}

}  // namespace

CheckOutcome CheckFileFormat(CheckContext& context) {
    const auto format = ReadFileFormat(context.pluginPath);
    return format ? Passed(*format) : Failed(format.error());
}

CheckOutcome CheckFileExport(CheckContext& context) {
    const ImageFacts facts = ReadImageFacts(context.host.Module());
    if (!context.host.Entry())
        return Failed("no export " + std::string(PluginMainName) +
                      (facts.exports.empty() ? ": the DLL exports nothing"
                                             : "; it exports " + Joined(facts.exports)));
    if (facts.exports.size() != 1)
        return Failed(std::to_string(facts.exports.size()) + " exports: " + Joined(facts.exports));
    return Passed(std::string(PluginMainName) + ", and nothing else");
}

CheckOutcome CheckFileImports(CheckContext& context) {
    const ImageFacts facts = ReadImageFacts(context.host.Module());
    if (facts.imports.empty()) return Passed("no imports");
    std::vector<std::string> foreign;
    for (const ImportedDll& dll : facts.imports)
        if (!IsSystemDll(dll.name)) foreign.push_back(dll.name);
    const std::string list = ListImports(facts.imports);
    if (!foreign.empty())
        return Failed(Joined(foreign) + (foreign.size() == 1 ? " is" : " are") +
                      " not of the system, so a user's machine may not have " +
                      (foreign.size() == 1 ? "it" : "them") + "; imports: " + list);
    return Passed(list);
}

CheckOutcome CheckFileLoadRunsNoCode(CheckContext& context) {
    const ImageFacts facts = ReadImageFacts(context.host.Module());
    std::vector<std::string> faults;
    if (facts.entryPoint != 0)
        faults.push_back("an entry point at " +
                         context.host.Locate(reinterpret_cast<uintptr_t>(context.host.Module()) +
                                             facts.entryPoint) +
                         ", which runs on every load and unload");
    if (facts.tlsCallbacks != 0)
        faults.push_back(std::to_string(facts.tlsCallbacks) + " thread-local callback" +
                         (facts.tlsCallbacks == 1 ? "" : "s") +
                         ", which run on load, unload and every thread");
    if (!faults.empty()) return Failed(Joined(faults, "; "));
    return Passed(facts.hasTlsDirectory
                      ? "no entry point; a thread-local data directory without callbacks"
                      : "no entry point, no thread-local callbacks");
}

}  // namespace hostsim
