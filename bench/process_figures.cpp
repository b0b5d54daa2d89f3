/*
 * Takes one snapshot of the calling process by walking its address space, asking for its memory
 * counters and probing handle values. A caller compares two snapshots to see growth.
 */
#include "process_figures.h"

#include <windows.h>
#include <psapi.h>

#include <cstdint>

namespace {

std::size_t CommittedPrivateBytes() {
    std::size_t total = 0;
    MEMORY_BASIC_INFORMATION region{};
    for (uintptr_t address = 0x10000;
         VirtualQuery(reinterpret_cast<void*>(address), &region, sizeof region) == sizeof region;) {
        // Mapped files and loaded images are committed too, but are not private memory and stay
        // out.
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
        const uintptr_t next = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
        // An address that does not advance means the sum wrapped round; without this the walk
        // could go on for ever.
        if (next <= address) break;
        address = next;
    }
    return total;
}

std::size_t OpenHandles() {
    // Handle values are multiples of 4; a process of ours holds a few hundred at most.
    std::size_t count = 0;
    for (uintptr_t value = 4; value < 0x10000; value += 4) {
        DWORD flags;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
    }
    return count;
}

}  // namespace

ProcessFigures MeasureProcess() {
    ProcessFigures figures;
    figures.committedPrivateBytes = CommittedPrivateBytes();
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    // When the call fails, both fields stay 0.
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
        figures.pagefileBytes = counters.PagefileUsage;
        figures.workingSetBytes = counters.WorkingSetSize;
    }
    figures.openHandles = OpenHandles();
    return figures;
}
