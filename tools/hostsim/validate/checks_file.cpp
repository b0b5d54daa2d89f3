// The file: its format, its imports, whether it loads, its one export, and whether loading runs
// code of its own.
#include "checks.h"
#include "import_search.h"
#include "pe_image.h"
#include "text_format/text_format.h"

namespace hostsim {

using text_format::Joined;

namespace {

// The imports, each DLL with its functions while the list stays short, with their counts after.
std::string ListImports(const std::vector<ImportedDll>& imports) {
    // The functions are added up over all DLLs first, because one choice holds for the whole list:
    // three DLLs with 8, 7 and 6 functions make 21, so each shows only its count, while a total of
    // 20 still lists the names.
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

// Reads the file by its path and not the loaded module, so it has an answer even for a file that
// the loader refuses.
CheckOutcome CheckFileFormat(CheckContext& context) {
    const auto format = ReadFileFormat(context.pluginPath);
    return format ? Passed(*format) : Failed(format.error());
}

// Needs the module that CheckFileLoad leaves loaded in the host. The missing entry is tested
// first, so a DLL without exports ends there with the clearer message.
CheckOutcome CheckFileExport(CheckContext& context) {
    const ImageFacts facts = ReadImageFacts(context.host.Module());
    if (!context.host.Entry())
        return Failed("no export " + std::string(PluginMainName) +
                      (facts.exports.empty() ? ": the DLL exports nothing"
                                             : "; it exports " + Joined(facts.exports)));
    // The entry was found by now, so two or more exports fail even though the right one is among
    // them.
    if (facts.exports.size() != 1)
        return Failed(std::to_string(facts.exports.size()) + " exports: " + Joined(facts.exports));
    return Passed(std::string(PluginMainName) + ", and nothing else");
}

CheckOutcome CheckFileImports(CheckContext& context) {
    const auto imports = ReadFileImports(context.pluginPath);
    if (!imports) return Failed(imports.error());
    if (imports->empty()) return Passed("no imports");
    const std::string list = ListImports(*imports);
    // Missing DLLs are reported before foreign ones, since they stop the load on this machine; a
    // foreign DLL that is present here is a fault only for other machines.
    if (const std::vector<MissingDll> missing = FindMissingDlls(context.pluginPath);
        !missing.empty()) {
        return Failed(Joined(DescribeMissing(missing), "; ") +
                      "; so the DLL does not load; imports: " + list);
    }
    std::vector<std::string> foreign;
    for (const ImportedDll& dll : *imports)
        if (!IsSystemDll(dll.name)) foreign.push_back(dll.name);
    if (!foreign.empty())
        return Failed(Joined(foreign) + (foreign.size() == 1 ? " is" : " are") +
                      " not of the system, so a user's machine may not have " +
                      (foreign.size() == 1 ? "it" : "them") + "; imports: " + list);
    return Passed(list);
}

namespace {

// The loader's reason, with what it means for a plug-in where the words alone do not say it.
std::string LoaderReason(const std::string& error) {
    // The closing bracket is part of each search, so "(error 127)" does not match a longer number
    // such as 1274.
    if (error.find("(error 1114)") != std::string::npos)
        return error + ": its entry point (DllMain) answered FALSE to DLL_PROCESS_ATTACH";
    if (error.find("(error 998)") != std::string::npos)
        return error +
               ": its entry point (DllMain) touched memory it may not while loading, and "
               "the loader gave up on it";
    if (error.find("(error 127)") != std::string::npos)
        return error + ": a function it imports is not in the DLL it names";
    return error;
}

}  // namespace

CheckOutcome CheckFileLoad(CheckContext& context) {
    const std::string& path = context.pluginPath;
    // On success the module stays loaded for the checks that read it. Missing DLLs are searched
    // for only after a failure, and one gives NotRun, because the imports check already fails for
    // that cause.
    if (const auto loaded = context.host.Load(path); !loaded) {
        const std::vector<MissingDll> missing = FindMissingDlls(path);
        if (!missing.empty())
            return NotRun("the DLL cannot be loaded without " + missing.front().name +
                          ", which file.imports names (" + loaded.error() + ")");
        return Failed("the loader refuses it: " + LoaderReason(loaded.error()));
    }
    const bool hasEntryPoint = ReadImageFacts(context.host.Module()).entryPoint != 0;
    return Passed(hasEntryPoint ? "loaded; its entry point agreed and returned"
                                : "loaded; it has no entry point to run");
}

CheckOutcome CheckFileLoadRunsNoCode(CheckContext& context) {
    const ImageFacts facts = ReadImageFacts(context.host.Module());
    std::vector<std::string> faults;
    // The entry point is an offset from the module's base, hence the sum: base 0x10000000 and
    // offset 0x1230 give 0x10001230. Zero means that the loader has nothing to call.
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
    // Thread-local data without callbacks passes, since the loader only sets up memory for it and
    // runs none of the DLL's code.
    return Passed(facts.hasTlsDirectory
                      ? "no entry point; a thread-local data directory without callbacks"
                      : "no entry point, no thread-local callbacks");
}

}  // namespace hostsim
