// What a process holds, seen from outside: handles open on a kernel object and the views that a
// process has mapped. GetProcessHandleCount answers 0 under Wine, so both are counted directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <windows.h>

namespace viewer_testing {

// The number of handles open on the object behind `handle`, in all processes (ours included).
// Nothing when the system does not answer.
std::optional<unsigned long> ObjectHandleCount(HANDLE handle);

struct MappedView {
    uintptr_t base = 0;
    std::size_t size = 0;         // the whole allocation, all its regions
    DWORD firstState = 0;         // MEM_COMMIT or MEM_RESERVE of the allocation's first region
    std::vector<std::byte> head;  // up to the first 1056 bytes, when they can be read
};

// Every mapped view (MEM_MAPPED allocation) in `process`'s address space. The handle needs
// PROCESS_QUERY_INFORMATION and PROCESS_VM_READ.
std::vector<MappedView> MappedViews(HANDLE process);

// The views in `process` whose first bytes equal `content`: the views of a block we publish,
// told apart from the program's other mappings by what they hold.
std::size_t CountViewsHolding(HANDLE process, std::span<const std::byte> content);

}  // namespace viewer_testing
