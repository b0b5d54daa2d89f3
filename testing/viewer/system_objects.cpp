/*
 * Asks the system about objects and processes from outside. A handle count comes from one query.
 * The views come from a walk over a process's address space, region by region, that joins the
 * regions of one mapped allocation and copies its first bytes where they can be read. Counting
 * views by content repeats that walk on each call, so the answer is a snapshot that the process
 * may outdate by mapping or unmapping.
 */
#include "system_objects.h"

#include <algorithm>
#include <cstring>

#include <winternl.h>

#include "viewer/info_block.h"

namespace viewer_testing {

std::optional<unsigned long> ObjectHandleCount(HANDLE handle) {
    PUBLIC_OBJECT_BASIC_INFORMATION info{};
    ULONG written = 0;
    const NTSTATUS status =
        NtQueryObject(handle, ObjectBasicInformation, &info, sizeof info, &written);
    // Negative NTSTATUS values are warnings and errors; zero and above mean that `info` was
    // filled.
    if (status < 0) return std::nullopt;
    return info.HandleCount;
}

std::vector<MappedView> MappedViews(HANDLE process) {
    std::vector<MappedView> views;
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    auto address = reinterpret_cast<uintptr_t>(system.lpMinimumApplicationAddress);
    const auto end = reinterpret_cast<uintptr_t>(system.lpMaximumApplicationAddress);
    MEMORY_BASIC_INFORMATION region{};
    // A query that fails returns 0 bytes, which ends the walk with the views found so far.
    while (address < end && VirtualQueryEx(process, reinterpret_cast<const void*>(address), &region,
                                           sizeof region) == sizeof region) {
        const auto base = reinterpret_cast<uintptr_t>(region.BaseAddress);
        const auto allocation = reinterpret_cast<uintptr_t>(region.AllocationBase);
        if (region.State != MEM_FREE && region.Type == MEM_MAPPED) {
            // Addresses only rise, so the regions of one allocation come one after another and
            // comparing with the last view is enough. Regions of 0x1000 and 0x3000 bytes in one
            // allocation become one view of size 0x4000.
            if (views.empty() || views.back().base != allocation) {
                MappedView view;
                view.base = allocation;
                view.firstState = region.State;
                if (region.State == MEM_COMMIT && base == allocation &&
                    (region.Protect & (PAGE_NOACCESS | PAGE_GUARD)) == 0) {
                    view.head.resize(std::min<std::size_t>(region.RegionSize, InfoBlockSize));
                    SIZE_T read = 0;
                    if (!ReadProcessMemory(process, region.BaseAddress, view.head.data(),
                                           view.head.size(), &read))
                        read = 0;
                    // A failed read leaves an empty head, and the view is still listed.
                    view.head.resize(read);
                }
                views.push_back(std::move(view));
            }
            views.back().size += region.RegionSize;
        }
        address = base + region.RegionSize;
    }
    return views;
}

std::size_t CountViewsHolding(HANDLE process, std::span<const std::byte> content) {
    const auto views = MappedViews(process);
    return static_cast<std::size_t>(
        std::count_if(views.begin(), views.end(), [&](const MappedView& view) {
            // The size test keeps memcmp inside the head. Content longer than the head's limit of
            // InfoBlockSize bytes matches nothing, and empty content matches every view.
            return view.head.size() >= content.size() &&
                   std::memcmp(view.head.data(), content.data(), content.size()) == 0;
        }));
}

}  // namespace viewer_testing
