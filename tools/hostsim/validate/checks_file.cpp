// The file: its format, its imports, whether it loads (and what loading it runs of its code, and
// where it can lie, which are advice), and its one export.
#include <algorithm>
#include <optional>

#include "checks.h"
#include "import_search.h"
#include "pe_image.h"
#include "text_format/text_format.h"
#include "win32/paths.h"
#include "win32/utf8.h"

namespace hostsim {

using text_format::Hex;
using text_format::Joined;
using text_format::SizeText;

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

CheckOutcome CheckFileExport(CheckContext& context) {
    const ImageFacts facts = ReadImageFacts(context.host.Module());
    if (!context.host.Entry())
        return Failed("no export " + std::string(PluginMainName) +
                      (facts.exports.empty() ? ": the DLL exports nothing"
                                             : "; it exports " + Joined(facts.exports)));
    // Variables exported beside the entry are no way in: nothing calls them.
    std::vector<std::string> functions;
    for (const std::string& name : facts.exports)
        if (std::find(facts.dataExports.begin(), facts.dataExports.end(), name) ==
            facts.dataExports.end())
            functions.push_back(name);
    const std::string data =
        facts.dataExports.empty()
            ? std::string()
            : " (and data beside them, no function: " + Joined(facts.dataExports) + ")";
    if (functions.size() != 1)
        return Failed(std::to_string(functions.size()) +
                      " functions exported: " + Joined(functions) + data);
    if (!facts.dataExports.empty())
        return Passed(std::string(PluginMainName) +
                      ", and no other function; data beside it: " + Joined(facts.dataExports));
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

// What lies in this process anywhere in the `size` bytes from `base`: "hostsim.exe, the host's
// own program", another module by its file name, or memory of the process; empty when all of it
// is free. Free is what can be had: some systems show address space they keep in reserve for
// whoever asks for it by its address (Wine does) as reserved, not free.
std::string WhatLiesAt(uint32_t base, uint32_t size) {
    auto* const start = reinterpret_cast<void*>(static_cast<uintptr_t>(base));
    if (void* free = VirtualAlloc(start, size, MEM_RESERVE, PAGE_NOACCESS)) {
        VirtualFree(free, 0, MEM_RELEASE);
        return {};
    }
    for (uint64_t at = base; at < uint64_t{base} + size;) {
        MEMORY_BASIC_INFORMATION region{};
        if (VirtualQuery(reinterpret_cast<const void*>(static_cast<uintptr_t>(at)), &region,
                         sizeof region) != sizeof region)
            return "the end of the address space";
        const auto module = static_cast<HMODULE>(region.AllocationBase);
        wchar_t name[MAX_PATH] = {};
        if (region.Type == MEM_IMAGE && GetModuleFileNameW(module, name, MAX_PATH) != 0) {
            const std::string file = win32::FileNameOf(win32::Utf8(name));
            if (module != GetModuleHandleW(nullptr)) return file;
            return file +
                   ", the host's own program (where a 32-bit program lies unless it is linked "
                   "elsewhere)";
        }
        if (region.State == MEM_COMMIT)
            return "memory of the host's (at " +
                   Hex(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(region.BaseAddress))) +
                   ")";
        at = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
    }
    return "memory that the host keeps in reserve";
}

// Advice on code of the DLL's own that loading it runs: its entry point and its thread-local
// callbacks, which a plug-in may have but a host pays for whenever it loads plug-ins.
std::optional<std::string> LoadCodeNote(ProbeHost& host) {
    const ImageFacts facts = ReadImageFacts(host.Module());
    std::vector<std::string> parts;
    if (facts.entryPoint != 0)
        parts.push_back("an entry point at " +
                        host.Locate(reinterpret_cast<uintptr_t>(host.Module()) + facts.entryPoint) +
                        " (its DllMain, or the start-up code of a runtime linked in), which runs "
                        "as it loads and unloads");
    if (facts.tlsCallbacks != 0)
        parts.push_back(std::to_string(facts.tlsCallbacks) + " thread-local callback" +
                        (facts.tlsCallbacks == 1 ? ", which runs" : "s, which run") +
                        " as it loads and unloads and for every thread of the host's that starts "
                        "or ends");
    if (parts.empty()) return std::nullopt;
    return "it runs code of its own as it loads: " + Joined(parts, "; ") +
           ". That is allowed, but keep that code short: nothing that waits, loads a DLL or "
           "starts a thread, for it runs under the loader's lock, and a host loads every plug-in "
           "it finds to list them";
}

}  // namespace

CheckOutcome CheckFileLoad(CheckContext& context) {
    const std::string& path = context.pluginPath;
    // A DLL without relocations can lie only at its base: told from the file, before the loader
    // refuses it (or, as some do, loads it elsewhere without fixing up its addresses).
    const auto placement = ReadFilePlacement(path);
    std::optional<std::string> placementNote;
    if (placement && !placement->relocatable) {
        const std::string where = Hex(placement->base) + " (" + SizeText(placement->size) + ")";
        if (const std::string taken = WhatLiesAt(placement->base, placement->size); !taken.empty())
            return Failed(
                "no relocation table: Windows cannot load it where that address is "
                "taken, and it can lie only at its base " +
                where + ", taken here by " + taken +
                "; link it with its relocation table (without /FIXED or "
                "--disable-reloc-section)");
        placementNote = "no relocation table: Windows can load it only at its base " + where +
                        ", which is free here; a host that has anything there, a DLL or memory "
                        "of its own, cannot load it. Link it with its relocation table (without "
                        "/FIXED or --disable-reloc-section)";
    }
    if (const auto loaded = context.host.Load(path); !loaded) {
        const std::vector<MissingDll> missing = FindMissingDlls(path);
        if (!missing.empty())
            return NotRun("the DLL cannot be loaded without " + missing.front().name +
                          ", which file.imports names (" + loaded.error() + ")");
        return Failed("the loader refuses it: " + LoaderReason(loaded.error()));
    }
    const bool hasEntryPoint = ReadImageFacts(context.host.Module()).entryPoint != 0;
    CheckOutcome outcome = Passed(hasEntryPoint ? "loaded; its entry point agreed and returned"
                                                : "loaded; it has no entry point to run");
    if (const auto code = LoadCodeNote(context.host)) outcome = WithNote(std::move(outcome), *code);
    if (placementNote) outcome = WithNote(std::move(outcome), *placementNote);
    return outcome;
}

}  // namespace hostsim
