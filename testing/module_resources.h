// The resources a module carries, as the system enumerates them: for the tests that hold a
// shipped file to exactly the resources it is meant to carry (target test_helpers).
//
//   test_helpers::ModuleResources(module)   {"#10 TFORM1", "#14 MAINICON", "#3 #1", "#16 #1"}
//
// Each resource is "TYPE NAME", a number written "#N" (RT_RCDATA is #10, RT_GROUP_ICON #14,
// RT_ICON #3, RT_VERSION #16), a name as it is; sorted, once for each type and name whatever
// languages it has.
#pragma once

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace test_helpers {
namespace detail {

inline std::string ResourceId(const char* id) {
    if (!IS_INTRESOURCE(id)) return id;
    std::string number(1, '#');
    number += std::to_string(reinterpret_cast<ULONG_PTR>(id));
    return number;
}

struct ResourceWalk {
    std::vector<std::string> found;
    std::string type;
};

inline BOOL CALLBACK NoteName(HMODULE, LPCSTR, LPSTR name, LONG_PTR walk) {
    auto* into = reinterpret_cast<ResourceWalk*>(walk);
    std::string entry = into->type;
    entry += ' ';
    entry += ResourceId(name);
    into->found.push_back(entry);
    return TRUE;
}

inline BOOL CALLBACK NoteType(HMODULE module, LPSTR type, LONG_PTR walk) {
    reinterpret_cast<ResourceWalk*>(walk)->type = ResourceId(type);
    EnumResourceNamesA(module, type, NoteName, walk);
    return TRUE;
}

}  // namespace detail

// Every resource of `module`, loaded or as a data file; empty when it has none.
inline std::vector<std::string> ModuleResources(HMODULE module) {
    detail::ResourceWalk walk;
    EnumResourceTypesA(module, detail::NoteType, reinterpret_cast<LONG_PTR>(&walk));
    std::sort(walk.found.begin(), walk.found.end());
    return walk.found;
}

}  // namespace test_helpers
