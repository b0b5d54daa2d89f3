// Counts the plug-in's heap allocations and releases by patching its HeapAlloc and HeapFree
// imports, and can make its allocations fail. Blocks are poisoned (0xA5) before the zero-fill
// that the caller asked for, so a block the plug-in forgot to have cleared shows it.
// Beside lib/plugin_probe's ResourceWatch, which only counts blocks held: the instance tests need
// each call's heap, flags and size, and the poison.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <windows.h>

#include "plugin_probe/import_patch.h"

namespace tintvis_test {

struct HeapAllocation {
    HANDLE heap;
    DWORD flags;
    SIZE_T size;
    void* block;  // null when it failed
};

struct HeapRelease {
    HANDLE heap;
    DWORD flags;
    void* block;
    BOOL result;
};

// Installs on construction (one HeapRecorder at a time), restores the imports on destruction.
class HeapRecorder {
public:
    explicit HeapRecorder(HMODULE module);
    ~HeapRecorder();
    HeapRecorder(const HeapRecorder&) = delete;
    HeapRecorder& operator=(const HeapRecorder&) = delete;

    // False when the module does not import both functions.
    bool Installed() const { return allocPatch_->Installed() && freePatch_->Installed(); }

    // On: every HeapAlloc of the module returns null without allocating.
    bool failAllocations = false;
    // Off: only the counts are kept (for long runs).
    bool keepCalls = true;

    std::size_t AllocationCount() const { return allocationCount_; }
    std::size_t ReleaseCount() const { return releaseCount_; }
    const std::vector<HeapAllocation>& Allocations() const { return allocations_; }
    const std::vector<HeapRelease>& Releases() const { return releases_; }
    void Clear();

    // For the replacement functions.
    void* Allocate(HANDLE heap, DWORD flags, SIZE_T size);
    BOOL Release(HANDLE heap, DWORD flags, void* block);

private:
    std::unique_ptr<plugin_probe::ImportPatch> allocPatch_;
    std::unique_ptr<plugin_probe::ImportPatch> freePatch_;
    std::size_t allocationCount_ = 0;
    std::size_t releaseCount_ = 0;
    std::vector<HeapAllocation> allocations_;
    std::vector<HeapRelease> releases_;
};

}  // namespace tintvis_test
